#!/bin/sh
# The Japanese manual page keeps step with the English one: as many sections, in the same order
# with the same entries (the tag line of each .TP), and the same options named in its text; and
# both give the synopsis that --help begins with (HELP_OUTPUT, what --help writes).
# Usage: man_pages_in_step.sh ENGLISH_PAGE JAPANESE_PAGE HELP_OUTPUT
set -eu
outline() {  # one line per section, and per .TP tag with its words of Latin letters
    awk '/^\.SH/ { print "section"; next }
         tag { gsub(/[^-A-Za-z0-9_.\\]+/, " "); line = "  entry"
               for (i = 1; i <= NF; i++) if ($i !~ /^[a-z]+$/) line = line " " $i
               print line; tag = 0; next }
         /^\.TP/ { tag = 1 }' "$1" | sed 's/ *$//; s/  */ /g'
}
options() { grep -o '\\-\\-[a-z][-a-z\\]*' "$1" | sort -u; }
fails=0
if [ "$(outline "$1")" != "$(outline "$2")" ]; then
    echo "the sections or their entries differ:"
    outline "$1" >"${TMPDIR:-/tmp}/man-en.$$"
    outline "$2" | diff "${TMPDIR:-/tmp}/man-en.$$" - || true
    rm -f "${TMPDIR:-/tmp}/man-en.$$"
    fails=1
fi
if [ "$(options "$1")" != "$(options "$2")" ]; then
    echo "the options named differ:"
    options "$1" | tr '\n' ' '
    echo
    options "$2" | tr '\n' ' '
    echo
    fails=1
fi
synopsis=$(head -n 1 "$3" | sed 's/^Usage: //')
for page in "$1" "$2"; do
    shown=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$page" 2>/dev/null | sed 's/.\x08//g' |
            awk 'seen && NF { sub(/^ +/, ""); print; exit } /^(SYNOPSIS|書式)/ { seen = 1 }')
    if [ "$shown" != "$synopsis" ]; then
        echo "$page: the synopsis is '$shown', --help's '$synopsis'"
        fails=1
    fi
done
[ "$fails" -eq 0 ] && echo "the manual pages keep step: $(outline "$1" | grep -c section) sections, $(outline "$1" | grep -c entry) entries"
[ "$fails" -eq 0 ]
