# The completions that zsh offers at the end of a command line, one a line: typed into an
# interactive zsh on a pseudo-terminal, with compadd wrapped to print what it adds.
# Usage: zsh -f zsh_complete.zsh FPATH_DIR COMMAND_LINE
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "PS1=''; fpath=($1 \$fpath); autoload -U compinit; compinit -u -D"
zpty -w z 'compadd () {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi
  local -a __hits; builtin compadd -A __hits "$@"; builtin compadd "$@"
  local h; for h in $__hits; do print -r -- "<hit>$h</hit>"; done
}'
zpty -w z 'done-widget () { print -r -- "<done>" }; zle -N done-widget; bindkey "^X" done-widget'
zpty -w z 'print -r -- "<ready""/>"'
zpty -r z out '*<ready/>*'
zpty -w -n z "$2"$'\t\C-X'
zpty -r z out '*<done>*'
print -r -- "$out" | grep -o '<hit>.*</hit>' | sed 's/<hit>\(.*\)<\/hit>/\1/' | LC_ALL=C sort -u
zpty -d z
