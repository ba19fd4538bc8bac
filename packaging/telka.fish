# fish completion for telka: its options, and the message files of a folder (any file but the
# configuration and the work files)
function __telka_message_files
    for f in (__fish_complete_path (commandline -ct))
        string match -qi -r '(^|/)(telka\.cfg|[^/]*\.tmp)(\t.*)?$' -- $f; or echo $f
    end
end

complete -c telka -a '(__telka_message_files)'
complete -c telka -f
complete -c telka -s n -l dry-run -d 'Write the rewritten text to standard output; change nothing'
complete -c telka -l check -d 'List what the profile holds in TELKA.CFG, with warnings'
complete -c telka -s q -l quiet -d 'No banner'
complete -c telka -s v -l verbose -d 'Report each replaced marker on standard error'
complete -c telka -l seed -x -d 'Start the random sequence from N (0 to 65535)'
complete -c telka -l assume-shift-jis -d 'Read the message files as Shift-JIS whatever they look like'
complete -c telka -s h -l help -d 'Show the help'
complete -c telka -s V -l version -d 'Show the version'
