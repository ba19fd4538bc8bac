#!/bin/sh
# telka.exe under Wine on what only Windows has: a drive prefix with backslashes, a Japanese
# name whose second byte is 0x5C, the read-only attribute, a leftover work file, and a name
# Shift-JIS cannot hold.
# Usage: safety.sh TELKA_EXE
set -u
exe=$1
suite=safety
. "$(dirname "$0")/wine_test.sh"
check() {  # what, expected status, actual status
    if [ "$2" != "$3" ]; then
        printf 'FAIL %s: status %s, expected %s\n' "$1" "$3" "$2"
        failures=$((failures + 1))
    else
        printf 'ok   %s\n' "$1"
    fi
}
config() {  # profile name (Shift-JIS bytes, printf form)
    printf "$1"'\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\n-- sig --\r\nSIGN_END\r\nEND\r\n'
}
expect_rewritten() {  # what, file
    if grep -q -- '-- sig --' "$2" && ! grep -q '\*SIG\*' "$2"; then echo "ok   $1: rewritten"; else
        echo "FAIL $1: not rewritten"; failures=$((failures + 1)); fi
}

# a drive prefix and backslashes: Wine's Z: is the Unix root
mkdir -p "$tmp/QRZ/TEXT"
config HOB >"$tmp/QRZ/TEXT/TELKA.CFG"
message >"$tmp/QRZ/TEXT/HOB.TXT"
winpath="Z:$(echo "$tmp/QRZ/TEXT/HOB.TXT" | sed 's|/|\\|g')"
(cd "$tmp" && wine "$exe" -q "$winpath" >/dev/null 2>&1)
check "drive prefix $winpath" 0 $?
expect_rewritten "drive prefix" "$tmp/QRZ/TEXT/HOB.TXT"

# 表.TXT: 0x95 0x5C in Shift-JIS, the profile 表 in TELKA.CFG
mkdir -p "$tmp/jp"
config '\225\134' >"$tmp/jp/TELKA.CFG"
message >"$tmp/jp/表.TXT"
(cd "$tmp/jp" && wine "$exe" -q "表.TXT" >/dev/null 2>&1)
check "a name ending in the byte 0x5C" 0 $?
expect_rewritten "表.TXT" "$tmp/jp/表.TXT"

# the read-only attribute
mkdir -p "$tmp/ro"
config HOB >"$tmp/ro/TELKA.CFG"
message >"$tmp/ro/HOB.TXT"
cp "$tmp/ro/HOB.TXT" "$tmp/ro.orig"
chmod a-w "$tmp/ro/HOB.TXT"
(cd "$tmp/ro" && wine "$exe" -q HOB.TXT >/dev/null 2>"$tmp/ro.err")
check "read-only attribute" 1 $?
cmp -s "$tmp/ro/HOB.TXT" "$tmp/ro.orig" || { echo "FAIL read-only: changed"; failures=$((failures + 1)); }
grep -q "the file is read-only" "$tmp/ro.err" || { echo "FAIL read-only: says $(cat "$tmp/ro.err")"; failures=$((failures + 1)); }
[ -e "$tmp/ro/HOB.TMP" ] && { echo "FAIL read-only: work file left"; failures=$((failures + 1)); }

# a leftover of a killed run, or a file of the user's, is left alone and the run refuses
mkdir -p "$tmp/left"
config HOB >"$tmp/left/TELKA.CFG"
message >"$tmp/left/HOB.TXT"
cp "$tmp/left/HOB.TXT" "$tmp/left.orig"
echo "left by a killed run" >"$tmp/left/HOB.TMP"
(cd "$tmp/left" && wine "$exe" -q HOB.TXT >/dev/null 2>"$tmp/left.err")
check "leftover work file" 1 $?
cmp -s "$tmp/left/HOB.TXT" "$tmp/left.orig" || { echo "FAIL leftover: message file changed"; failures=$((failures + 1)); }
grep -q "HOB.TMP exists" "$tmp/left.err" || { echo "FAIL leftover: says $(cat "$tmp/left.err")"; failures=$((failures + 1)); }
grep -q "left by a killed run" "$tmp/left/HOB.TMP" || { echo "FAIL leftover: not left alone"; failures=$((failures + 1)); }
rm -f "$tmp/left/HOB.TMP"

# a name that Shift-JIS cannot hold (Korean) is refused, not guessed at
(cd "$tmp/left" && wine "$exe" -q "한.TXT" >/dev/null 2>"$tmp/ko.err")
check "a name Shift-JIS cannot hold" 2 $?

# Ctrl-C (Wine turns SIGINT into it) while the work file is written: the work file goes, the
# message file stays, and the status is not a success. The run is stopped once its work file
# exists and given the signal then, so that it cannot finish first; the process is found by its
# id, never by its name.
mkdir -p "$tmp/int"
config HOB >"$tmp/int/TELKA.CFG"
awk 'BEGIN { for (i = 0; i < 600000; i++) printf "DW;CHAT;subject %d\r\nsome text of the message body\r\n*SIG*\r\n/ES\r\n", i }' \
    >"$tmp/int/HOB.TXT"
cp "$tmp/int/HOB.TXT" "$tmp/int.orig"
(cd "$tmp/int" && exec wine "$exe" -q HOB.TXT >/dev/null 2>&1) &
pid=$!
i=0
while [ ! -e "$tmp/int/HOB.TMP" ] && kill -0 $pid 2>/dev/null && [ $i -lt 600 ]; do sleep 0.05; i=$((i + 1)); done
kill -STOP $pid 2>/dev/null
if [ -e "$tmp/int/HOB.TMP" ] && kill -0 $pid 2>/dev/null; then
    kill -INT $pid
    kill -CONT $pid
    wait $pid
    status=$?
    if [ -e "$tmp/int/HOB.TMP" ]; then
        echo "FAIL Ctrl-C: the work file was left"; failures=$((failures + 1))
    elif ! cmp -s "$tmp/int/HOB.TXT" "$tmp/int.orig"; then
        echo "FAIL Ctrl-C: the message file was replaced by an interrupted run (status $status)"; failures=$((failures + 1))
    elif [ "$status" -eq 0 ]; then
        echo "FAIL Ctrl-C: status 0 for an interrupted run"; failures=$((failures + 1))
    else
        echo "ok   Ctrl-C: work file removed, message file unchanged, status $status"
    fi
else
    kill -CONT $pid 2>/dev/null
    wait $pid
    echo "FAIL Ctrl-C: the run ended (status $?) before its work file was seen: nothing was tested"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ]
