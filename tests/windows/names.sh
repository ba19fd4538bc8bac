#!/bin/sh
# telka.exe under Wine on names as a Windows user types them: wildcards matched by long names
# only, letter case not counting, in the documented order; folders and names beyond Shift-JIS
# (only the profile must be Shift-JIS); \\?\ paths; a one-letter name without an extension; a
# start with no standard output at all; a folder named as the message file, in Japanese.
# Usage: names.sh TELKA_EXE WITHOUT_STDOUT_EXE
set -u
exe=$1
launcher=$2
suite=names
. "$(dirname "$0")/wine_test.sh"
config() {  # profile names, in UTF-8 here, Shift-JIS in the file
    for p in "$@"; do printf '%s\r\nDEF_SIGN\r\n*SIG*\r\nSIGN_01\r\n-- %s --\r\nSIGN_END\r\nEND\r\n' "$p" "$p"; done |
        iconv -f UTF-8 -t CP932
}
signed() { iconv -c -f CP932 -t UTF-8 <"$1" 2>/dev/null | grep -q -- "-- $2 --"; }
in_wine() {  # folder, arguments: Wine hands them over in UTF-16 as they are
    dir=$1
    shift
    (cd "$dir" && wine "$exe" "$@" >"$dir/stdout" 2>"$dir/stderr"; echo $? >"$dir/status")
}
order() { grep -a 'markers replaced' "$1/stderr" | cut -d: -f2 | tr -d '\r' | tr '\n' ' '; }

# *.TXT: the long names, whatever their short names; letter case does not count
w=$tmp/wild
mkdir -p "$w"
cp "$exe" "$w/telka.exe"
config HOB A Q7 >"$w/TELKA.CFG"
for n in HOB.TXT a.txt Q7.Txt HOB.TXTBAK HOB.TXT1 'HOB.TXT~' HOBTXT; do message >"$w/$n"; done
in_cmd "$w" 'telka.exe -q -v *.TXT'
if [ "$(cat "$w/status")" = 0 ] && [ "$(order "$w")" = ' a.txt  HOB.TXT  Q7.Txt ' ]; then
    pass "*.TXT: a.txt, HOB.TXT, Q7.Txt, in that order"
else
    fail "*.TXT: status $(cat "$w/status"), order $(order "$w"), said: $(cat "$w/stderr")"
fi
for n in HOB.TXTBAK HOB.TXT1 'HOB.TXT~' HOBTXT; do
    if signed "$w/$n" HOB; then fail "*.TXT rewrote $n"; else pass "*.TXT left $n alone"; fi
done
for n in HOB.TXT a.txt Q7.Txt; do message >"$w/$n"; done
in_cmd "$w" 'telka.exe -q -v h*.tXt'
if [ "$(cat "$w/status")" = 0 ] && [ "$(order "$w")" = ' HOB.TXT ' ]; then
    pass "h*.tXt: HOB.TXT only"
else
    fail "h*.tXt: status $(cat "$w/status"), order $(order "$w"), said: $(cat "$w/stderr")"
fi

# folders beyond Shift-JIS: used as they are; only a profile without a Shift-JIS form is refused
u=$tmp/uni
mkdir -p "$u/Müller/José"
config HOB 日本 >"$u/Müller/José/TELKA.CFG"
for n in HOB.TXT 日本.TXT Über.TXT; do message >"$u/Müller/José/$n"; done
in_wine "$u" -q 'Müller\José\HOB.TXT'
if [ "$(cat "$u/status")" = 0 ] && signed "$u/Müller/José/HOB.TXT" HOB; then
    pass "Müller\\José\\HOB.TXT rewritten"
else
    fail "Müller\\José\\HOB.TXT: status $(cat "$u/status"), said: $(cat "$u/stderr")"
fi
in_wine "$u" -q 'Müller\José\日本.TXT'
if [ "$(cat "$u/status")" = 0 ] && signed "$u/Müller/José/日本.TXT" 日本; then
    pass "Müller\\José\\日本.TXT rewritten with the profile 日本"
else
    fail "Müller\\José\\日本.TXT: status $(cat "$u/status"), said: $(cat "$u/stderr")"
fi
in_wine "$u" -q 'Müller\José\Über.TXT'
if [ "$(cat "$u/status")" = 2 ] && grep -q 'the profile name ?BER holds a character that Shift-JIS cannot hold' "$u/stderr" &&
    ! grep -q -- "-- " "$u/Müller/José/Über.TXT"; then
    pass "Müller\\José\\Über.TXT: its profile refused, naming it"
else
    fail "Müller\\José\\Über.TXT: status $(cat "$u/status"), said: $(cat "$u/stderr")"
fi
message >"$u/Müller/José/HOB.TXT"
in_wine "$u" -q -v 'Müller\José\*.TXT'
if [ "$(cat "$u/status")" = 0 ] && grep -q '?ber.TXT: the name holds a character that Shift-JIS cannot hold' "$u/stderr" &&
    signed "$u/Müller/José/HOB.TXT" HOB && signed "$u/Müller/José/日本.TXT" 日本; then
    pass "Müller\\José\\*.TXT: Über.TXT skipped with a warning, the others rewritten"
else
    fail "Müller\\José\\*.TXT: status $(cat "$u/status"), said: $(cat "$u/stderr")"
fi

# \\?\ paths, a wildcard in one, and a name of one letter (whose streams are no drive)
l=$tmp/long
mkdir -p "$l"
config HOB A >"$l/TELKA.CFG"
message >"$l/HOB.TXT"
message >"$l/A"
long="\\\\?\\Z:$(echo "$l" | sed 's|/|\\|g')"
in_wine "$l" -q "$long\\HOB.TXT"
if [ "$(cat "$l/status")" = 0 ] && signed "$l/HOB.TXT" HOB; then pass "$long\\HOB.TXT rewritten"
else fail "$long\\HOB.TXT: status $(cat "$l/status"), said: $(cat "$l/stderr")"; fi
message >"$l/HOB.TXT"
in_wine "$l" -q -v "$long\\*.TXT"
if [ "$(cat "$l/status")" = 0 ] && signed "$l/HOB.TXT" HOB; then pass "$long\\*.TXT expanded"
else fail "$long\\*.TXT: status $(cat "$l/status"), said: $(cat "$l/stderr")"; fi
in_wine "$l" -q A
if [ "$(cat "$l/status")" = 0 ] && signed "$l/A" A; then pass "A (one letter, no extension) rewritten"
else fail "A: status $(cat "$l/status"), said: $(cat "$l/stderr")"; fi

# no standard output at all: what these runs are for would go nowhere
n=$tmp/nostdout
mkdir -p "$n"
config HOB >"$n/TELKA.CFG"
message >"$n/HOB.TXT"
cp "$n/HOB.TXT" "$n/before"
for args in "-n HOB.TXT" "--check HOB.TXT" "--help" "--version"; do
    # shellcheck disable=SC2086
    (cd "$n" && wine "$launcher" "$exe" $args 2>"$n/stderr"; echo $? >"$n/status")
    if [ "$(cat "$n/status")" = 1 ] && grep -q '^telka: standard output is closed; ' "$n/stderr" && cmp -s "$n/HOB.TXT" "$n/before"; then
        pass "no standard output: $args fails with status 1"
    else
        fail "no standard output: $args: status $(cat "$n/status"), said: $(cat "$n/stderr")"
    fi
done

# a folder where the message file should be, in Japanese
j=$tmp/ja
mkdir -p "$j/HOB.TXT"
config HOB >"$j/TELKA.CFG"
(cd "$j" && LANGUAGE=ja wine "$exe" -q HOB.TXT 2>"$j/stderr"; echo $? >"$j/status")
said=$(iconv -c -f CP932 -t UTF-8 <"$j/stderr" 2>/dev/null)
case $said in
*フォルダーです*) pass "a folder named HOB.TXT: said in Japanese" ;;
*) fail "a folder named HOB.TXT: status $(cat "$j/status"), said: $said" ;;
esac

[ $failures -eq 0 ]
