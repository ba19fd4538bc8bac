#!/bin/sh
# telka.exe under Wine against the Linux build on COUNT generated cases: a TELKA.CFG of a
# profile or two (sometimes not the one needed, sometimes spoiled), message files of commands,
# bodies, markers and end lines (sometimes short, sometimes unended) with ASCII or Japanese
# names (日本, 表 and ソフト, whose 0x5C second bytes are no separators) in any letter case, now
# and then with a backup (HOB.TXTBAK, HOB.TXT~) that a wildcard must leave alone, and a
# command line of options, a seed and operands (a wildcard now and then, in mixed letter case).
# Windows gets the names in Unicode, typed in cmd (a Japanese operand through wine itself, as
# cmd reads a batch file in the ANSI code page); Linux, in the C locale, gets them in Shift-JIS,
# its wildcards expanded here by the rule telka.exe documents (letter case not counting, sorted
# so), which sh's own expansion does not follow. Each case runs once on each side in a copy of
# its folder; the exit status, standard output (whose lines end in CR LF on Windows) and the
# files left (named in UTF-8 again on Linux) must agree. Standard error holds the systems' own
# error texts, and is not compared.
# Usage: differential.sh LINUX_TELKA TELKA_EXE [COUNT [SEED]]
set -u
linux=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
exe=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
count=${3:-300}
seed=${4:-2027}
export WINEDEBUG=-all
# Linux in the C locale; Wine in C.UTF-8, so that it takes the Unix names and arguments for UTF-8
export LC_ALL=C
: "${WINEPREFIX:=$(dirname "$exe")/wineprefix-differential}"
export WINEPREFIX
LC_ALL=C.UTF-8 wine "$exe" --version >/dev/null 2>&1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

i=1
while [ $i -le "$count" ]; do mkdir -p "$tmp/gen/$i/in"; i=$((i + 1)); done
awk -v count="$count" -v seed="$seed" -v dir="$tmp/gen" '
function pick(n) { return int(rand() * n) }
function chance(p) { return rand() < p }
function line(f, text) { printf "%s\r\n", text > f }
function config(f, name,   s, k, b, e, l, profile) {
    profile = name in sjis ? sjis[name] : name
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
    split("HOB A MAIL Q7 HOB 日本 表 ソフト", p, " ")
    # the Japanese names in Shift-JIS, for TELKA.CFG
    sjis["日本"] = "\223\372\226\173"
    sjis["表"] = "\225\134"
    sjis["ソフト"] = "\203\134\203\164\203\147"
    for (c = 1; c <= count; c++) {
        marker = chance(0.8) ? "*SIG*" : "#sig"
        r = rand()
        # the message files: one to three, upper-case names (lower case now and then), a
        # Japanese one in one case of three
        nfiles = 0
        names = chance(0.33) ? 8 : 4
        for (k = 0; k < 1 + pick(3); k++) {
            name = p[1 + pick(names)]
            seen = 0
            for (m = 0; m < nfiles; m++) seen += files[m] == name
            if (seen) continue
            files[nfiles++] = name
            f = dir "/" c "/in/" (chance(0.1) ? tolower(name) ".txt" : chance(0.05) ? name ".Txt" : name ".TXT")
            message(f)
            close(f)
            # now and then a backup beside it, which "*.TXT" must not match by its short name
            # (HOB~1.TXT)
            if (chance(0.1)) {
                f = dir "/" c "/in/" name (chance(0.5) ? ".TXTBAK" : ".TXT~")
                message(f)
                close(f)
            }
        }
        # their profiles, mostly; now and then another, or no TELKA.CFG at all
        cfg = dir "/" c "/in/TELKA.CFG"
        if (!chance(0.04)) {
            for (k = 0; k < nfiles; k++) config(cfg, chance(0.9) ? files[k] : p[1 + pick(names)])
            close(cfg)
        }
        args = "--seed " pick(65536)
        if (chance(0.7)) args = args " -q"
        if (chance(0.15)) args = args " -n"
        if (chance(0.15)) args = args " -v"
        if (r < 0.06) args = args " *.TXT"
        else if (r < 0.08) args = args " *.txt"
        else if (r < 0.1) args = args " *.tXt"
        else if (r < 0.12) args = args " H*.TXT"
        else if (r < 0.14) args = args " h*.txt"
        else if (r < 0.15) args = args " ?OB.Txt"
        else if (r < 0.2) args = args " NONE.TXT"
        else if (r < 0.3) args = args " " files[pick(nfiles)] ".TXT " p[1 + pick(names)] ".TXT"
        else if (r < 0.35) args = args " " tolower(files[pick(nfiles)]) ".txt"
        else args = args " " files[pick(nfiles)] ".TXT"
        print args > (dir "/" c "/args")
        close(dir "/" c "/args")
    }
}'

# The names of folder $2 that the wildcard $1 matches, letter case not counting, sorted so (by
# their code points after that); the wildcard itself where none does. "?" stands for one byte
# here: the generator puts it before ASCII only.
expand_word() {
    found=$(ls -A "$2" | LC_ALL=C awk -v pat="$1" '
        function re(p,   r, i, c) {
            r = "^"
            for (i = 1; i <= length(p); i++) {
                c = substr(p, i, 1)
                if (c == "*") r = r ".*"
                else if (c == "?") r = r "."
                else if (c ~ /[A-Za-z0-9_~-]/) r = r c
                else r = r "[" c "]"
            }
            return r "$"
        }
        BEGIN { r = re(toupper(pat)) }
        toupper($0) ~ r' | LC_ALL=C sort -f)
    if [ -n "$found" ]; then echo "$found"; else echo "$1"; fi
}
# The arguments $1 for Linux, in folder $2: wildcards expanded, each word quoted (表 ends in
# 0x5C, a backslash to sh), in Shift-JIS.
linux_args() {
    set -f
    out=""
    for word in $1; do
        case $word in
        *[*?]*) out="$out $(expand_word "$word" "$2" | sed "s/.*/'&'/" | tr '\n' ' ')" ;;
        *) out="$out '$word'" ;;
        esac
    done
    set +f
    printf '%s' "$out" | iconv -f UTF-8 -t CP932
}
# A folder's names from UTF-8 to Shift-JIS (to=CP932) or back (to=UTF-8).
rename_all() {
    for f in "$1"/*; do
        name=$(basename "$f")
        if [ "$2" = CP932 ]; then new=$(printf '%s' "$name" | iconv -f UTF-8 -t CP932); else new=$(printf '%s' "$name" | iconv -f CP932 -t UTF-8); fi
        [ "$new" = "$name" ] || mv "$f" "$1/$new"
    done
}

# Linux, its arguments as sh passes them; Windows, through one batch file for cmd
winroot="Z:$(echo "$tmp" | sed 's|/|\\|g')"
exe_win="Z:$(echo "$exe" | sed 's|/|\\|g')"
# The lines of all.bat that run case $1 with the arguments $2 in its own folder.
windows_case() {
    printf 'cd /d %s\\gen\\%s\\windows\r\n"%s" %s >%s\\gen\\%s\\windows.out 2>NUL\r\n>%s\\gen\\%s\\windows.status echo %%ERRORLEVEL%%\r\n' \
        "$winroot" "$1" "$exe_win" "$2" "$winroot" "$1" "$winroot" "$1"
}
# A case with a Japanese operand, through wine itself, which hands it over in UTF-16.
windows_direct() {
    (set -f; cd "$tmp/gen/$1/windows" && LC_ALL=C.UTF-8 wine "$exe" $2 >"$tmp/gen/$1/windows.out" 2>/dev/null
        echo $? >"$tmp/gen/$1/windows.status")
}
printf '@echo off\r\n' >"$tmp/all.bat"
direct=0
i=1
while [ $i -le "$count" ]; do
    cp -R "$tmp/gen/$i/in" "$tmp/gen/$i/linux"
    cp -R "$tmp/gen/$i/in" "$tmp/gen/$i/windows"
    args=$(cat "$tmp/gen/$i/args")
    largs=$(linux_args "$args" "$tmp/gen/$i/in")
    rename_all "$tmp/gen/$i/linux" CP932
    (cd "$tmp/gen/$i/linux" && sh -c "set -f; exec \"$linux\" $largs" >"$tmp/gen/$i/linux.out" 2>/dev/null
        echo $? >"$tmp/gen/$i/linux.status")
    rename_all "$tmp/gen/$i/linux" UTF-8
    if printf '%s' "$args" | LC_ALL=C grep -q '[^ -~]'; then
        windows_direct $i "$args"
        direct=$((direct + 1))
    else
        windows_case $i "$args" >>"$tmp/all.bat"
    fi
    i=$((i + 1))
done
(cd "$tmp" && LC_ALL=C.UTF-8 wine cmd /c all.bat >/dev/null 2>&1)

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
    (cd "$tmp" && LC_ALL=C.UTF-8 wine cmd /c again.bat >/dev/null 2>&1)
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
    "$direct with a Japanese operand;" \
    "$retried started again;" \
    "exit statuses:" $(sort -n "$tmp/statuses" | uniq -c | awk '{ printf "%s x%s ", $2, $1 }')
[ "$differed" -eq 0 ] && [ "$agreed" -eq "$count" ]
