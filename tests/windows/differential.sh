#!/bin/sh
# telka.exe under Wine against the Linux build on COUNT generated cases with ASCII names: a
# TELKA.CFG of a profile or two (sometimes not the one needed, sometimes spoiled), message
# files of commands, bodies, markers and end lines (sometimes short, sometimes unended), and a
# command line of options, a seed and operands (a wildcard now and then, typed in cmd on
# Windows and in sh on Linux). Each case runs once on each side in a copy of its folder; the
# exit status, standard output (whose lines end in CR LF on Windows) and the files left must
# agree. Standard error holds the systems' own error texts, and is not compared.
# Usage: differential.sh LINUX_TELKA TELKA_EXE [COUNT [SEED]]
set -u
linux=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
exe=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
count=${3:-300}
seed=${4:-22}
export WINEDEBUG=-all
export LC_ALL=C
: "${WINEPREFIX:=$(dirname "$exe")/wineprefix-differential}"
export WINEPREFIX
wine "$exe" --version >/dev/null 2>&1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

i=1
while [ $i -le "$count" ]; do mkdir -p "$tmp/gen/$i/in"; i=$((i + 1)); done
awk -v count="$count" -v seed="$seed" -v dir="$tmp/gen" '
function pick(n) { return int(rand() * n) }
function chance(p) { return rand() < p }
function line(f, text) { printf "%s\r\n", text > f }
function config(f, profile,   s, k, b, e, l) {
    line(f, profile)
    line(f, "DEF_SIGN")
    line(f, marker)
    for (s = 1; s <= pick(4); s++) {
        line(f, sprintf("SIGN_%02d", s))
        for (l = 0; l < pick(4); l++) line(f, sprintf("-- %s sig %d line %d --", profile, s, l))
        line(f, "SIGN_END")
    }
    for (b = 1; b <= pick(3); b++) {
        line(f, sprintf("BOARD_%02d", b))
        for (e = 1; e <= 1 + pick(2); e++) {
            line(f, sprintf("%02d%s", e, boards[pick(4)]))
            for (l = 0; l < pick(3); l++) line(f, sprintf("[%s board %d entry %d line %d]", profile, b, e, l))
            line(f, "END")
        }
        line(f, "BOARD_END")
    }
    if (chance(0.3)) { line(f, "LINE_01"); line(f, boards[pick(4)]); line(f, "LINE_END") }
    if (!chance(0.05)) line(f, "END")
}
function message(f,   m, n, l, kind, body) {
    n = pick(14)
    if (chance(0.1)) n = 1
    for (m = 0; m < n; m++) {
        kind = pick(6)
        if (kind == 0) line(f, sprintf("DW;%s;subject %d", boards[pick(4)], m))
        else if (kind == 1) line(f, sprintf("dr;x;y;%s;z", boards[pick(4)]))
        else if (kind == 2) line(f, sprintf("DM;user%d;subject", m))
        else if (kind == 3) line(f, sprintf("DJ;%s;join", boards[pick(4)]))
        else if (kind == 4) { line(f, sprintf("a plain line %d   ", m)); continue }
        else { line(f, sprintf("DW;%s", boards[pick(4)])) }
        body = pick(5)
        for (l = 0; l < body; l++) line(f, chance(0.4) ? (chance(0.9) ? marker : marker "  ") : sprintf("body text %d %d  ", m, l))
        if (!chance(0.04)) line(f, chance(0.8) ? "/ES" : "/es")
    }
    if (chance(0.1)) printf "%s", "no line end at the end" > f
}
BEGIN {
    srand(seed)
    split("CHAT NEWS MAIL _mail_", b, " ")
    for (k = 0; k < 4; k++) boards[k] = b[k + 1]
    split("HOB A MAIL Q7 HOB", p, " ")
    for (c = 1; c <= count; c++) {
        marker = chance(0.8) ? "*SIG*" : "#sig"
        r = rand()
        # the message files: one to three, upper-case names (lower case now and then, but not
        # for a wildcard, which matches letter case on Linux only)
        nfiles = 0
        for (k = 0; k < 1 + pick(3); k++) {
            name = p[1 + pick(4)]
            seen = 0
            for (m = 0; m < nfiles; m++) seen += files[m] == name
            if (seen) continue
            files[nfiles++] = name
            f = dir "/" c "/in/" (r >= 0.15 && chance(0.1) ? tolower(name) ".txt" : name ".TXT")
            message(f)
            close(f)
        }
        # their profiles, mostly; now and then another, or no TELKA.CFG at all
        cfg = dir "/" c "/in/TELKA.CFG"
        if (!chance(0.04)) {
            for (k = 0; k < nfiles; k++) config(cfg, chance(0.9) ? files[k] : p[1 + pick(4)])
            close(cfg)
        }
        args = "--seed " pick(65536)
        if (chance(0.7)) args = args " -q"
        if (chance(0.15)) args = args " -n"
        if (chance(0.15)) args = args " -v"
        if (r < 0.1) args = args " *.TXT"
        else if (r < 0.15) args = args " H*.TXT"
        else if (r < 0.2) args = args " NONE.TXT"
        else if (r < 0.3) args = args " " files[pick(nfiles)] ".TXT " p[1 + pick(4)] ".TXT"
        else if (r < 0.35) args = args " " tolower(files[pick(nfiles)]) ".txt"
        else args = args " " files[pick(nfiles)] ".TXT"
        print args > (dir "/" c "/args")
        close(dir "/" c "/args")
    }
}'

# Linux, through sh, which expands the wildcards; Windows, through one batch file for cmd
winroot="Z:$(echo "$tmp" | sed 's|/|\\|g')"
exe_win="Z:$(echo "$exe" | sed 's|/|\\|g')"
# The lines of all.bat that run case $1 with the arguments $2 in its own folder.
windows_case() {
    printf 'cd /d %s\\gen\\%s\\windows\r\n"%s" %s >%s\\gen\\%s\\windows.out 2>NUL\r\n>%s\\gen\\%s\\windows.status echo %%ERRORLEVEL%%\r\n' \
        "$winroot" "$1" "$exe_win" "$2" "$winroot" "$1" "$winroot" "$1"
}
printf '@echo off\r\n' >"$tmp/all.bat"
i=1
while [ $i -le "$count" ]; do
    cp -R "$tmp/gen/$i/in" "$tmp/gen/$i/linux"
    cp -R "$tmp/gen/$i/in" "$tmp/gen/$i/windows"
    args=$(cat "$tmp/gen/$i/args")
    (cd "$tmp/gen/$i/linux" && sh -c "exec \"$linux\" $args" >"$tmp/gen/$i/linux.out" 2>/dev/null
        echo $? >"$tmp/gen/$i/linux.status")
    windows_case $i "$args" >>"$tmp/all.bat"
    i=$((i + 1))
done
(cd "$tmp" && wine cmd /c all.bat >/dev/null 2>&1)

# On a loaded machine cmd now and then fails to start the program at all (status 9009, "not
# recognized"), which says nothing of telka: such a case runs again on its own, twice at most.
retried=0
for round in 1 2; do
    printf '@echo off\r\n' >"$tmp/again.bat"
    again=0
    i=1
    while [ $i -le "$count" ]; do
        if [ "$(tr -d '\r ' <"$tmp/gen/$i/windows.status" 2>/dev/null)" = 9009 ]; then
            rm -rf "$tmp/gen/$i/windows" && cp -R "$tmp/gen/$i/in" "$tmp/gen/$i/windows"
            windows_case $i "$(cat "$tmp/gen/$i/args")" >>"$tmp/again.bat"
            again=$((again + 1))
        fi
        i=$((i + 1))
    done
    [ $again -eq 0 ] && break
    retried=$((retried + again))
    (cd "$tmp" && wine cmd /c again.bat >/dev/null 2>&1)
done

agreed=0 differed=0 rewritten=0
i=1
while [ $i -le "$count" ]; do
    c="$tmp/gen/$i"
    problem=""
    [ "$(cat "$c/linux.status")" = "$(tr -d '\r ' <"$c/windows.status" 2>/dev/null)" ] ||
        problem="$problem status($(cat "$c/linux.status") vs $(tr -d '\r ' <"$c/windows.status" 2>/dev/null))"
    perl -pe 's/(?<!\r)\n/\r\n/g' "$c/linux.out" | cmp -s - "$c/windows.out" || problem="$problem stdout"
    diff -r "$c/linux" "$c/windows" >/dev/null 2>&1 || problem="$problem files"
    cat "$c/linux.status" >>"$tmp/statuses"
    diff -r "$c/in" "$c/linux" >/dev/null 2>&1 || rewritten=$((rewritten + 1))
    if [ -n "$problem" ]; then
        differed=$((differed + 1))
        echo "DIFFER case $i ($(cat "$c/args")):$problem"
        [ $differed -le 3 ] && diff -r "$c/linux" "$c/windows" | head -5
    else
        agreed=$((agreed + 1))
    fi
    i=$((i + 1))
done
echo "differential: $agreed of $count cases agree, $differed differ (seed $seed); $rewritten changed files;" \
    "$retried started again;" \
    "exit statuses:" $(sort -n "$tmp/statuses" | uniq -c | awk '{ printf "%s x%s ", $2, $1 }')
[ "$differed" -eq 0 ] && [ "$agreed" -eq "$count" ]
