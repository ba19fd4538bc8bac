#!/bin/sh
# The manual page renders without a single warning, and names every option the program has.
set -eu
page=$1
warnings=$(groff -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || { echo "groff warnings:"; echo "$warnings"; exit 1; }
text=$(groff -man -Tascii "$page" 2>/dev/null | sed 's/.\x08//g')
for section in NAME SYNOPSIS DESCRIPTION OPTIONS CONFIGURATION "EXIT STATUS" ENVIRONMENT FILES EXAMPLES BUGS AUTHORS \
               COPYRIGHT "SEE ALSO"; do
    echo "$text" | grep -q "^$section" || { echo "missing section $section"; exit 1; }
done
for option in --dry-run --check --verbose --seed --spread --help --version; do
    echo "$text" | grep -q -- "$option" || { echo "option $option not documented"; exit 1; }
done
