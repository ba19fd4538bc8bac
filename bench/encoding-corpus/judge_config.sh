#!/bin/sh
# The same texts as TELKA.CFG: each corpus file's lines after a profile's head, checked with
# telka --check. Counts per encoding: refused (status 2), read as UTF-8, read as Shift-JIS, and
# of those read, the ones whose check says the file could be read either way.
# At most 3,000 files of each kind.
# Usage: judge_config.sh TELKA_BINARY OUT_DIR   (after judge_corpus.sh has laid the folders)
set -eu
telka=$1
dir=$2
printf '%-5s %-10s %-5s %7s %8s %6s %6s %7s\n' encoding source kind files refused utf8 sjis either
for enc in sjis utf8 euc jis other; do
    [ -d "$dir/$enc" ] || continue
    for src in "$dir/$enc"/*; do
        for kind in "$src"/*; do
            n=0 refused=0 utf8=0 sjis=0 either=0
            for msg in $(ls -d "$kind"/*/HOB.TXT | head -3000); do
                d=$(dirname "$msg")
                c=$d/cfg
                mkdir -p "$c"
                { printf 'HOB\r\nDEF_SIGN\r\n*SIG*\r\n'; sed -n '7,$p' "$msg"; printf 'END\r\n'; } >"$c/TELKA.CFG"
                n=$((n + 1))
                # status 3: read, with warnings about the profile (it has no signatures of its own)
                st=0
                out=$("$telka" -q --check "$c/HOB.TXT" 2>&1) || st=$?
                if [ "$st" -eq 0 ] || [ "$st" -eq 3 ]; then
                    case $out in *"read as UTF-8 text"*) utf8=$((utf8 + 1)) ;; *) sjis=$((sjis + 1)) ;; esac
                    case $out in *"read either way"*) either=$((either + 1)) ;; esac
                else
                    refused=$((refused + 1))
                fi
            done
            printf '%-5s %-10s %-5s %7s %8s %6s %6s %7s\n' "$enc" "$(basename "$src")" "$(basename "$kind")" "$n" "$refused" "$utf8" "$sjis" "$either"
        done
    done
done
