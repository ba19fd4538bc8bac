#!/bin/sh
# README-Windows.txt's Japanese half says what its English half says: every name, number,
# command and option of the English half (the words with a capital, a digit or a sign in them)
# is in the Japanese half too.
# Usage: readme_windows_halves.sh README-Windows.txt
set -euf
english=$(sed -n '1,/^telka（Windows 版）/p' "$1")
japanese=$(sed -n '/^telka（Windows 版）/,$p' "$1")
missing=""
for token in $(printf '%s\n' "$english" | tr -c 'A-Za-z0-9.:\\/*$=()[],_+-' '\n' |
               sed 's/^[(,]*//; s/[.,:)]*$//' | grep '[A-Z0-9\\/*$=_+]' | grep -v '^=*$' | grep -v '^[A-Z][a-z]*$' | sort -u); do
    case "$japanese" in
    *"$token"*) ;;
    *) missing="$missing $token" ;;
    esac
done
if [ -n "$missing" ]; then
    echo "in the English half only:$missing"
    exit 1
fi
echo "the Japanese half names all that the English half names"
