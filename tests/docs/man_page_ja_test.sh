#!/bin/sh
# The Japanese manual page renders as man shows it on a UTF-8 terminal, without a warning
# (a Japanese line that groff cannot break is one).
set -eu
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$1" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "warnings:"; echo "$warnings"; exit 1; }
