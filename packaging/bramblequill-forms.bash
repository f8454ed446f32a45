# bash completion for bramblequill-forms

_bramblequill_forms() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="show export encrypt settings set capture fill import-csv update-csv --help --version"

    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return 0
    fi

    # Values of options.
    case $prev in
    --format) COMPREPLY=($(compgen -W "current 1.6-1.8 1.5 1.0-1.1" -- "$cur")); return 0 ;;
    --linking) COMPREPLY=($(compgen -W "name id none" -- "$cur")); return 0 ;;
    --orientation) COMPREPLY=($(compgen -W "horizontal vertical" -- "$cur")); return 0 ;;
    --select-by) COMPREPLY=($(compgen -W "value number" -- "$cur")); return 0 ;;
    --fill-action) COMPREPLY=($(compgen -W "0 1 2" -- "$cur")); return 0 ;;
    --fields-linking) COMPREPLY=($(compgen -W "0 1" -- "$cur")); return 0 ;;
    --settings | --csv | --into) COMPREPLY=($(compgen -f -- "$cur")); return 0 ;;
    --form | --form-name | --title | --title-column | --url | --url-column | --skip | --rename | \
        --devtools | --bidi | --launch) return 0 ;;
    --browser) COMPREPLY=($(compgen -W "chromium firefox" -- "$cur")); return 0 ;;
    esac

    local options
    case ${COMP_WORDS[1]} in
    show | export) options="--format --encrypted --settings" ;;
    encrypt) options="--settings" ;;
    settings | set) options="" ;;
    capture) options="--devtools --bidi --launch --browser --headless --settings" ;;
    fill) options="--form --submit --devtools --bidi --launch --browser --headless --settings" ;;
    import-csv) options="--typed --form-name --title --title-column --url --url-column --fill-action
        --fields-linking --skip --rename --select-by --into" ;;
    update-csv) options="--form --csv --linking --orientation --select-by" ;;
    *) return 0 ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
    return 0
}
complete -o filenames -F _bramblequill_forms bramblequill-forms
