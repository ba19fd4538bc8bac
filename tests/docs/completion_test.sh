#!/bin/sh
# The zsh and fish completions offer the options (--spread=keep too), and the message files of
# the folder but not TELKA.CFG, the decks file or a work file; a name that begins with "-" too, which fish's own path helper loses
# with all the others.
# Usage: completion_test.sh PACKAGING_DIR
set -eu
packaging=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
touch HOB.TXT OLD.TXT TELKA.CFG TELKA.DEK 'TELKA.DE$' HOB.TMP -- -x.txt
fails=0
expect() {  # shell, what was typed, what it offered, what it must offer
    if [ "$3" != "$4" ]; then
        printf 'FAIL %s "%s":\n%s\nexpected:\n%s\n' "$1" "$2" "$3" "$4"
        fails=$((fails + 1))
    fi
}
options='--assume-shift-jis
--check
--dry-run
--help
--quiet
--seed
--spread
--verbose
--version'
files='-x.txt
HOB.TXT
OLD.TXT'
zsh_offers() { timeout 60 zsh -f "$here/zsh_complete.zsh" "$packaging" "$1"; }
fish_offers() { fish --no-config -c "source $packaging/telka.fish; complete -C '$1'" | cut -f1 | LC_ALL=C sort; }
expect zsh "telka --" "$(zsh_offers 'telka --')" "$options"
expect zsh "telka " "$(zsh_offers 'telka ')" "$files"
expect zsh "telka --ch" "$(zsh_offers 'telka --ch')" "--check"
expect zsh "telka --spread=" "$(zsh_offers 'telka --spread=')" "keep"
expect fish "telka --" "$(fish_offers 'telka --')" "$(printf '%s\n--spread=keep' "$options" | LC_ALL=C sort)"
expect fish "telka " "$(fish_offers 'telka ')" "$files"
expect fish "telka --ch" "$(fish_offers 'telka --ch')" "--check"
[ "$fails" -eq 0 ] && echo "zsh and fish completions: ok"
[ "$fails" -eq 0 ]
