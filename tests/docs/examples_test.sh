#!/bin/sh
# Every TELKA.CFG that README.md and the manual pages show, and the one in examples/, passes
# `telka --check` with status 0 and not a single warning: an example that telka rejects teaches
# the mistake. And each manual page's preview into less is readable on a UTF-8 terminal. A configuration example is a README code block or a manual page .nf block whose
# last line is END and which holds a keyword line; its first line is the profile.
# Usage: examples_test.sh TELKA README.md EXAMPLES_FOLDER MANUAL_PAGE...
set -eu
telka=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
readme=$2
examples=$3
shift 3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/telka-examples.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

failed=0
checked=0
check() {  # what, folder, profile
    status=0
    (cd "$2" && "$telka" -q --check "$3.TXT" >"$2.out" 2>"$2.err") || status=$?
    checked=$((checked + 1))
    if [ "$status" -ne 0 ] || [ -s "$2.err" ]; then
        failed=$((failed + 1))
        echo "FAIL: $1 of profile $3: status $status"
        cat "$2.err"
    fi
}

# README: the lines between ``` fences, one file per block.
awk -v dir="$tmp" '
    /^```/ { if (inside) { close(f); inside = 0 } else { n++; f = dir "/readme-" n; inside = 1; printf "" > f } next }
    inside { print > f }
' "$readme"
# The manual pages: the lines between .nf and .fi, with the escapes of groff undone.
pages=0
for page in "$@"; do
    pages=$((pages + 1))
    awk -v dir="$tmp" -v page="$pages" '
        /^\.fi/ { inside = 0; close(f); next }
        /^\.nf/ { n++; f = dir "/page" page "-" n; inside = 1; printf "" > f; next }
        inside { gsub(/\\-/, "-"); gsub(/\\e/, "\\"); gsub(/\\\\/, "\\"); print > f }
    ' "$page"
done

kinds=readme
i=0
while [ "$i" -lt "$pages" ]; do i=$((i + 1)); kinds="$kinds page$i"; done
for kind in $kinds; do
    found=0
    for block in "$tmp/$kind"-*; do
        [ -f "$block" ] || continue
        [ "$(tail -n 1 "$block")" = "END" ] || continue
        grep -Eqi '^(DEF_SIGN|SIGN_[0-9][0-9]|BOARD_[0-9][0-9]|LINE_[0-9][0-9])$' "$block" || continue
        found=$((found + 1))
        run="$block.run"
        mkdir "$run"
        cp "$block" "$run/TELKA.CFG"
        check "the $kind example" "$run" "$(head -n 1 "$block")"
    done
    [ "$found" -gt 0 ] || { echo "no TELKA.CFG example found in the $kind"; exit 1; }
done

# examples/: its TELKA.CFG, with the profile of each message file beside it.
for message in "$examples"/*.TXT; do
    run="$tmp/shipped-$(basename "$message" .TXT)"
    mkdir "$run"
    cp "$examples/TELKA.CFG" "$run/TELKA.CFG"
    check "$examples/TELKA.CFG" "$run" "$(basename "$message" .TXT)"
done

# The manual page's previews into a pager show text a UTF-8 terminal can read: each is run on
# examples/ with the pager left out, and must give valid UTF-8.
for page in "$@"; do
    grep '^\.B telka .*| less$' "$page" | sed 's/^\.B //; s/\\-/-/g; s/ | less$//' >"$tmp/previews" || true
    [ -s "$tmp/previews" ] || { echo "no preview into less found in $page"; exit 1; }
    while IFS= read -r preview; do
        run="$tmp/preview"
        rm -rf "$run"
        mkdir "$run"
        cp "$examples"/* "$run/"
        command=$(printf '%s\n' "$preview" | sed "s|^telka |'$telka' |")
        status=0
        (cd "$run" && sh -c "$command" >"$run.out" 2>/dev/null) || status=$?
        [ "$status" -eq 0 ] || { echo "FAIL: $preview: status $status"; failed=$((failed + 1)); }
        if ! iconv -f UTF-8 -t UTF-8 "$run.out" >/dev/null 2>&1 || ! [ -s "$run.out" ]; then
            echo "FAIL: $preview | less shows bytes that are not UTF-8"
            failed=$((failed + 1))
        fi
    done <"$tmp/previews"
done

echo "$checked configuration examples checked, $failed failures"
[ "$failed" -eq 0 ]
