#!/bin/sh
# With nothing in its environment (env -i, as cron, containers and ssh without LANG leave it),
# a name typed in UTF-8 is taken as UTF-8: the case's 日本.txt finds the profile 日本 of its
# Shift-JIS TELKA.CFG, and what the run writes is what the case records, in UTF-8.
# Usage: env_i_utf8_name.sh TELKA CASE_DIR
set -eu
telka=$1
case=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/run"
cp -R "$case/in/." "$tmp/run/"
status=0
(cd "$tmp/run" && exec env -i "$telka" $(cat "$case/args") >"$tmp/stdout" 2>"$tmp/stderr") || status=$?
fails=0
[ "$status" = "$(cat "$case/status")" ] || { echo "status $status"; fails=1; }
cmp -s "$tmp/stdout" "$case/stdout" || { echo "stdout:"; od -c "$tmp/stdout" | head; fails=1; }
cmp -s "$tmp/stderr" "$case/stderr" || { echo "stderr:"; cat "$tmp/stderr"; fails=1; }
diff -r "$case/out" "$tmp/run" >/dev/null || { echo "the folder differs from $case/out"; fails=1; }
[ "$fails" -eq 0 ] && echo "env -i: $(cat "$case/args" | tr '\n' ' ')as recorded"
exit "$fails"
