# fish completion for telka: its options, and the message files of a folder (any file but the
# configuration, the decks file and the work files). The names are listed here, not by fish's path helper, which
# lists nothing in a folder that holds a name beginning with "-".
function __telka_message_files
    set -l typed (commandline -ct)
    set -l dir (string match -r -- '^.*/' "$typed")
    # a leading ~ is the home folder for the listing, and stays ~ in what is offered
    set -l real (string replace -r -- '^~(?=/)' "$HOME" "$dir")
    set -l names "$real"*
    # hidden names when what is typed of the name begins with a dot
    string match -q -r -- '^\.' (string replace -r -- '^.*/' '' "$typed"); and set -a names "$real".*
    for f in $names
        set -l shown "$dir"(string sub -s (math (string length -- "$real") + 1) -- $f)
        if test -d $f
            echo $shown/
        else if not string match -qi -r -- '(^|/)(telka\.cfg|telka\.dek|telka\.de\$|[^/]*\.tmp)$' $f
            echo $shown
        end
    end
end

complete -c telka -a '(__telka_message_files)'
complete -c telka -f
complete -c telka -s n -l dry-run -d 'Write the rewritten text to standard output; change nothing'
complete -c telka -l check -d 'List what the profile holds in TELKA.CFG, with warnings'
complete -c telka -s q -l quiet -d 'No banner'
complete -c telka -s v -l verbose -d 'Report each replaced marker on standard error'
complete -c telka -l seed -x -d 'Start the random sequence from N (0 to 65535)'
complete -c telka -l spread -d 'Deal each board\'s signatures like a shuffled deck'
complete -c telka -l spread=keep -d 'The same, the decks going on from one run to the next (TELKA.DEK)'
complete -c telka -l assume-shift-jis -d 'Read the message files as Shift-JIS whatever they look like'
complete -c telka -s h -l help -d 'Show the help'
complete -c telka -s V -l version -d 'Show the version'
