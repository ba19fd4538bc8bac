# What the Windows scripts share, sourced after they set exe and suite: a Wine prefix of the
# suite's own beside telka.exe, a scratch folder removed at the end, the ok/FAIL lines and their
# count, the message file they run on, and a command line run as a user types it.
export WINEDEBUG=-all
# the Japanese and Korean names are UTF-8, which Wine reads as such in a UTF-8 locale only
export LC_ALL=C.UTF-8
: "${WINEPREFIX:=$(dirname "$exe")/wineprefix-$suite}"
export WINEPREFIX
# a fresh prefix is made on the first start, which says so: not in what is compared
wine "$exe" --version >/dev/null 2>&1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
pass() { printf 'ok   %s\n' "$1"; }
fail() { printf 'FAIL %s\n' "$1"; failures=$((failures + 1)); }
message() {
    i=0
    while [ $i -lt 12 ]; do printf 'DW;CHAT;subject %d\r\ntext\r\n*SIG*\r\n/ES\r\n' $i; i=$((i + 1)); done
}
# cmd /c runs a batch file, so that the command line is exactly as a user types it (ASCII)
in_cmd() {  # folder, command line
    printf '@%s\r\n' "$2" >"$1/run.bat"
    (cd "$1" && wine cmd /c run.bat >"$1/stdout" 2>"$1/stderr"; echo $? >"$1/status")
    rm -f "$1/run.bat"
}
