#!/bin/sh
# telka.exe under Wine on what a Windows user meets: wildcards typed in cmd (expanded, sorted,
# a quoted one kept as typed, one without a match a missing file), what the replaced file keeps
# of the old (its permissions as Wine stores them, its hidden attribute), a path longer than
# MAX_PATH, the message file held against writers while telka runs, a file another program
# holds, console texts ended by CR LF, and an error with the system's number and text.
# Usage: keeps.sh TELKA_EXE
set -u
exe=$1
suite=keeps
. "$(dirname "$0")/wine_test.sh"
config() {  # profile names
    for p in "$@"; do printf '%s\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\n-- %s --\r\nSIGN_END\r\nEND\r\n' "$p" "$p"; done
}

# wildcards: unquoted ones expanded in their folder and sorted; the names come in any order
mkdir -p "$tmp/wild/SUB"
cp "$exe" "$tmp/wild/telka.exe"
config HOB A ZED >"$tmp/wild/SUB/TELKA.CFG"
for n in ZED HOB A; do message >"$tmp/wild/SUB/$n.TXT"; done
in_cmd "$tmp/wild" 'telka.exe -q -v SUB\*.TXT'
if [ "$(cat "$tmp/wild/status")" = 0 ] &&
    [ "$(grep -a 'markers replaced' "$tmp/wild/stderr" | cut -d: -f2 | tr -d '\r' | tr '\n' ' ')" = ' SUB\A.TXT  SUB\HOB.TXT  SUB\ZED.TXT ' ]; then
    pass "SUB\\*.TXT: every match rewritten, in the order of their names"
else
    fail "SUB\\*.TXT: status $(cat "$tmp/wild/status"), said: $(cat "$tmp/wild/stderr")"
fi
for n in ZED HOB A; do
    grep -q -- "-- $n --" "$tmp/wild/SUB/$n.TXT" || fail "SUB\\*.TXT: $n.TXT not rewritten"
done
message >"$tmp/wild/SUB/HOB.TXT"
cp "$tmp/wild/SUB/HOB.TXT" "$tmp/hob.orig"
in_cmd "$tmp/wild" 'telka.exe -q "SUB\H*.TXT"'
if [ "$(cat "$tmp/wild/status")" = 1 ] && grep -q 'SUB\\H\*.TXT: no such message file' "$tmp/wild/stderr" &&
    cmp -s "$tmp/wild/SUB/HOB.TXT" "$tmp/hob.orig"; then
    pass "a quoted \"SUB\\H*.TXT\" is the name as typed: a missing file"
else
    fail "quoted wildcard: status $(cat "$tmp/wild/status"), said: $(cat "$tmp/wild/stderr")"
fi
in_cmd "$tmp/wild" 'telka.exe -q SUB\Q*.TXT'
if [ "$(cat "$tmp/wild/status")" = 1 ] && grep -q 'SUB\\Q\*.TXT: no such message file' "$tmp/wild/stderr"; then
    pass "a wildcard without a match is a missing file"
else
    fail "no match: status $(cat "$tmp/wild/status"), said: $(cat "$tmp/wild/stderr")"
fi

# what the file had: permissions that keep others out, the hidden attribute
mkdir -p "$tmp/keep"
config HOB >"$tmp/keep/TELKA.CFG"
message >"$tmp/keep/HOB.TXT"
chmod 600 "$tmp/keep/HOB.TXT"
(cd "$tmp/keep" && wine cmd /c attrib +h HOB.TXT >/dev/null 2>&1)
(cd "$tmp/keep" && wine "$exe" -q HOB.TXT >/dev/null 2>"$tmp/keep.err")
status=$?
if [ $status -ne 0 ] || ! grep -q -- '-- HOB --' "$tmp/keep/HOB.TXT"; then
    fail "a private hidden file: status $status, not rewritten: $(cat "$tmp/keep.err")"
else
    # Wine keeps a DACL in the Unix mode: others had nothing, and have nothing
    mode=$(stat -c %a "$tmp/keep/HOB.TXT")
    case $mode in *0) pass "a file others could not read stays so (mode $mode)" ;;
    *) fail "a private file became readable by others: mode $mode" ;; esac
    attrs=$(cd "$tmp/keep" && wine cmd /c attrib HOB.TXT 2>/dev/null)
    case $attrs in *H*) pass "the hidden attribute is kept" ;; *) fail "the hidden attribute is lost: $attrs" ;; esac
fi
[ -e "$tmp/keep/HOB.TMP" ] && fail "a work file was left"

# a path beyond MAX_PATH (260), through the \\?\ form
deep="$tmp/long"
i=0
while [ $i -lt 7 ]; do deep="$deep/folder-of-a-long-name-$i-abcdefghijklmnopqrstuvwxyz"; i=$((i + 1)); done
mkdir -p "$deep"
config HOB >"$deep/TELKA.CFG"
message >"$deep/HOB.TXT"
winpath="Z:$(echo "$deep/HOB.TXT" | sed 's|/|\\|g')"
(cd "$tmp" && wine "$exe" -q "$winpath" >/dev/null 2>"$tmp/long.err")
status=$?
if [ $status -eq 0 ] && grep -q -- '-- HOB --' "$deep/HOB.TXT" && [ ! -e "$deep/HOB.TMP" ]; then
    pass "a path of ${#winpath} characters"
else
    fail "a path of ${#winpath} characters: status $status: $(cat "$tmp/long.err")"
fi

# while telka runs, no other program writes the message file: the run is stopped once its work
# file exists, and cmd tries to append to the message file then
mkdir -p "$tmp/held"
config HOB >"$tmp/held/TELKA.CFG"
awk 'BEGIN { for (i = 0; i < 300000; i++) printf "DW;CHAT;subject %d\r\nsome text of the message body\r\n*SIG*\r\n/ES\r\n", i }' \
    >"$tmp/held/HOB.TXT"
(cd "$tmp/held" && exec wine "$exe" -q HOB.TXT >/dev/null 2>"$tmp/held.err") &
pid=$!
i=0
while [ ! -e "$tmp/held/HOB.TMP" ] && kill -0 $pid 2>/dev/null && [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done
kill -STOP $pid 2>/dev/null
if [ -e "$tmp/held/HOB.TMP" ] && kill -0 $pid 2>/dev/null; then
    size=$(stat -c %s "$tmp/held/HOB.TXT")
    (cd "$tmp/held" && wine cmd /c 'echo appended>>HOB.TXT' >/dev/null 2>&1)
    after=$(stat -c %s "$tmp/held/HOB.TXT")
    kill -CONT $pid
    wait $pid
    status=$?
    if [ "$after" != "$size" ]; then
        fail "another program wrote the message file while telka ran"
    elif [ $status -ne 0 ] || grep -q appended "$tmp/held/HOB.TXT" || ! grep -q -- '-- HOB --' "$tmp/held/HOB.TXT"; then
        fail "the held run: status $status: $(cat "$tmp/held.err")"
    else
        pass "no other program writes the message file while telka runs"
    fi
else
    kill -CONT $pid 2>/dev/null
    wait $pid
    fail "the run ended before its work file was seen: nothing was tested"
fi

# a message file that another program keeps open for writing: telka waits, then gives up,
# saying so, and changes nothing (cmd holds the file while `set /p` waits for its input)
mkdir -p "$tmp/busy"
config HOB >"$tmp/busy/TELKA.CFG"
message >"$tmp/busy/HOB.TXT"
mkfifo "$tmp/busy.in"
(cd "$tmp/busy" && exec wine cmd /c 'set /p x=held>>HOB.TXT' <"$tmp/busy.in" >/dev/null 2>&1) &
holder=$!
exec 3>"$tmp/busy.in"
size=$(stat -c %s "$tmp/busy/HOB.TXT")
i=0
while [ "$(stat -c %s "$tmp/busy/HOB.TXT")" = "$size" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done
cp "$tmp/busy/HOB.TXT" "$tmp/busy.orig"
(cd "$tmp/busy" && wine "$exe" -q HOB.TXT >/dev/null 2>"$tmp/busy.err")
status=$?
echo >&3
exec 3>&-
wait $holder
if [ $status -eq 1 ] && grep -q '(error 32); .*holds it' "$tmp/busy.err" && cmp -s "$tmp/busy/HOB.TXT" "$tmp/busy.orig" &&
    [ ! -e "$tmp/busy/HOB.TMP" ]; then
    pass "a file another program holds: waited for, then given up with who holds it"
else
    fail "a file another program holds: status $status: $(cat "$tmp/busy.err")"
fi

# console texts end in CR LF; a failure says the system's number and text
mkdir -p "$tmp/err"
(cd "$tmp/err" && wine "$exe" -q HOB.TXT >"$tmp/err.out" 2>"$tmp/err.err")
if grep -q "$(printf 'telka: TELKA.CFG: .* (error 2)\r$')" "$tmp/err.err" && ! grep -q "$(printf '[^\r]$')" "$tmp/err.err"; then
    pass "a missing TELKA.CFG: the error's number and text, lines ended by CR LF"
else
    fail "a missing TELKA.CFG said: $(od -c "$tmp/err.err" | head -5)"
fi

[ "$failures" -eq 0 ]
