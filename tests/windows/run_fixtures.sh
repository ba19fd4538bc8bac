#!/bin/sh
# Runs each end-to-end case (tests/e2e/cases) with telka.exe under Wine, in a copy of its
# folder, and compares standard output, standard error, the exit status and the folder
# afterwards with what the case records. A case whose file `platforms` says "posix" is
# POSIX-only (it sets a locale, or names a POSIX error text) and is listed as such. The console
# texts end their lines with CR LF on Windows: a lone LF of what a case records is expected as
# CR LF. A case may record what Windows writes, byte for byte, in stdout.windows or
# stderr.windows (Windows' own error texts, or a file's bytes with lone LFs).
# Usage: run_fixtures.sh TELKA_EXE CASES_DIR
set -u
exe=$1
cases=$2
export WINEDEBUG=-all
: "${WINEPREFIX:=$(dirname "$exe")/wineprefix-fixtures}"
export WINEPREFIX
# a fresh prefix is made on the first start, which says so: not in what is compared
wine "$exe" --version >/dev/null 2>&1
wineserver -p >/dev/null 2>&1 || true
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
crlf() { perl -pe 's/(?<!\r)\n/\r\n/g' "$1"; }
passed=0 failed=0 skipped=""
for case in "$cases"/*/; do
    name=$(basename "$case")
    if [ -f "$case/platforms" ] && ! grep -qx windows "$case/platforms"; then
        skipped="$skipped $name"
        continue
    fi
    work="$tmp/$name"
    mkdir -p "$work/run"
    [ -d "$case/in" ] && cp -R "$case/in/." "$work/run/"
    set --
    while IFS= read -r line || [ -n "$line" ]; do set -- "$@" "$line"; done <"$case/args"
    (cd "$work/run" && wine "$exe" "$@" >"$work/stdout" 2>"$work/stderr"; echo $? >"$work/status")
    want="$case/out"
    [ -d "$want" ] || want="$case/in"
    problem=""
    for f in stdout stderr; do
        if [ -f "$case/$f.windows" ]; then cp "$case/$f.windows" "$work/$f.want"; else crlf "$case/$f" >"$work/$f.want"; fi
    done
    cmp -s "$work/stdout" "$work/stdout.want" || problem="$problem stdout"
    cmp -s "$work/stderr" "$work/stderr.want" || problem="$problem stderr"
    cmp -s "$work/status" "$case/status" || problem="$problem status($(cat "$work/status"))"
    if [ -d "$want" ]; then
        diff -r "$want" "$work/run" >/dev/null 2>&1 || problem="$problem folder"
    elif [ -n "$(ls -A "$work/run")" ]; then
        problem="$problem folder"
    fi
    if [ -n "$problem" ]; then
        failed=$((failed + 1))
        echo "FAIL $name:$problem"
        for f in stdout stderr; do
            echo "--- $f:"; od -c "$work/$f" | head -8
        done
    else
        passed=$((passed + 1))
    fi
done
echo "windows cases: $passed passed, $failed failed; POSIX-only:$skipped"
[ "$failed" -eq 0 ]
