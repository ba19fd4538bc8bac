#!/bin/sh
# The zip's texts for Notepad end every line in CR LF, and say what their sources say.
# Usage: zip_texts.sh ZIP SOURCE_DIR
set -u
zip=$1
src=$2
failures=0
for pair in LICENSE.txt:LICENSE README-Windows.txt:docs/README-Windows.txt; do
    name=${pair%%:*}
    from=${pair#*:}
    text=$(mktemp)
    unzip -p "$zip" "*/$name" >"$text"
    lines=$(wc -l <"$text")
    crlf=$(grep -c "$(printf '\r')\$" "$text")
    if [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] && tr -d '\r' <"$text" | cmp -s - "$src/$from"; then
        printf 'ok   %s: %s lines, each ended by CR LF\n' "$name" "$lines"
    else
        printf 'FAIL %s: %s lines, %s ended by CR LF\n' "$name" "$lines" "$crlf"
        failures=$((failures + 1))
    fi
    rm -f "$text"
done
exit $failures
