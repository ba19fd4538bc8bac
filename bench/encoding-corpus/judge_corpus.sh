#!/bin/sh
# Runs telka (a dry run, to /dev/null) on every file of make_corpus.py's OUT_DIR and counts, per
# encoding, source and kind (one line beyond ASCII, or more), the files refused for their
# encoding (by what the refusal names: UTF-8, EUC-JP, ISO-2022-JP, or only "not Shift-JIS") and
# the files let through with a warning about their encoding.
# Usage: judge_corpus.sh TELKA_BINARY OUT_DIR
set -eu
telka=$1
dir=$2
cfg=$(mktemp)
printf 'HOB\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\n-- sig --\r\nSIGN_END\r\nEND\r\n' >"$cfg"
printf '%-5s %-10s %-5s %7s %8s %6s %6s %6s %6s %6s\n' encoding source kind files refused as-utf8 as-euc as-jis other warned
for enc in sjis utf8 euc jis other; do
    [ -d "$dir/$enc" ] || continue
    for src in "$dir/$enc"/*; do
        for kind in "$src"/*; do
            # each file as HOB.TXT in a folder of its own, beside the one TELKA.CFG
            for f in "$kind"/*.TXT; do
                [ -e "$f" ] || continue
                d=${f%.TXT}
                mkdir -p "$d"
                mv "$f" "$d/HOB.TXT"
                ln "$cfg" "$d/TELKA.CFG" 2>/dev/null || cp "$cfg" "$d/TELKA.CFG"
            done
            files=$(find "$kind" -name HOB.TXT | wc -l)
            err=$(find "$kind" -name HOB.TXT -print0 | xargs -0 -n 500 sh -c '"$0" -n -q "$@" 2>&1 >/dev/null || true' "$telka")
            refusals=$(printf '%s\n' "$err" | grep -E '^telka: .*HOB\.TXT:[0-9]+: ' | grep -v ': warning: ' || true)
            count() { printf '%s\n' "$refusals" | grep -c -E "$1" || true; }
            u=$(count ':[0-9]+: this line is UTF-8 text')
            e=$(count ':[0-9]+: the file is EUC-JP text')
            j=$(count ':[0-9]+: this line holds the escape sequences of ISO-2022-JP')
            all=$(printf '%s\n' "$refusals" | grep -c -E 'UTF-8|EUC-JP|ISO-2022-JP|Shift-JIS' || true)
            w=$(printf '%s\n' "$err" | grep -E 'HOB\.TXT:[0-9]+: warning: .*(UTF-8|Shift-JIS)' | sed 's/:[0-9]*: warning.*//' | sort -u | grep -c . || true)
            printf '%-5s %-10s %-5s %7s %8s %6s %6s %6s %6s %6s\n' "$enc" "$(basename "$src")" "$(basename "$kind")" "$files" "$all" "$u" "$e" "$j" $((all - u - e - j)) "$w"
        done
    done
done
rm -f "$cfg"
