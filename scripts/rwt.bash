# Bash completion for rwt. Installed as completions/rwt it is loaded by the bash-completion
# package; plain bash can source it directly. Needs bash 4 or later.

# Appends to COMPREPLY the folders below the word and the files ending in one of the given
# extensions, in any case, as rwt itself accepts them.
_rwt_dateien() {
    local roh=$1 wort= zeichen endung muster zeile i
    shift
    # The word as typed may still carry its quoting (my\ clip, "my clip): compgen needs the name.
    case $roh in
    \'*) wort=${roh#\'} ;;
    *)
        roh=${roh#\"}
        for ((i = 0; i < ${#roh}; i++)); do
            zeichen=${roh:i:1}
            if [[ $zeichen == \\ ]]; then
                ((++i))
                zeichen=${roh:i:1}
            fi
            wort+=$zeichen
        done
        ;;
    esac
    local -A ordner=()
    while IFS= read -r zeile; do
        ordner[$zeile]=1
        COMPREPLY+=("${zeile%/}/")
    done < <(compgen -d -- "$wort")
    for endung; do
        # No nocaseglob or extglob needed: mp4 becomes *.[mM][pP]4.
        muster='*.'
        for ((i = 0; i < ${#endung}; i++)); do
            zeichen=${endung:i:1}
            if [[ $zeichen == [[:alpha:]] ]]; then
                muster+="[${zeichen,}${zeichen^}]"
            else
                muster+=$zeichen
            fi
        done
        while IFS= read -r zeile; do
            [[ -n ${ordner[$zeile]+x} ]] || COMPREPLY+=("$zeile")
        done < <(compgen -f -X "!$muster" -- "$wort")
    done
    # Quotes blanks and the like on insertion; fails harmlessly outside a completion.
    compopt -o filenames 2>/dev/null
    return 0
}

_rwt() {
    local cur prev words cword
    local -a lang=(--help --empfindlichkeit --standbilder --html --csv --json --marker
        --marker-start --beheben --ruhig --jobs --gui --lizenzen --sprache --version)
    local -a kurz=(-h -e -s -b -q -j)
    COMPREPLY=()
    if declare -F _init_completion >/dev/null 2>&1; then
        _init_completion -s || return
    else
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
        cur=${words[cword]}
        prev=${words[cword - 1]}
        # Plain bash splits --html=clip at the "=" into three words.
        if [[ $cur == = ]]; then
            cur=
        elif [[ $prev == = ]] && ((cword > 1)); then
            prev=${words[cword - 2]}
        fi
    fi

    # rwt takes any unique beginning of a long option (--emp hoch).
    if [[ $prev == --?* ]]; then
        local option
        local -a treffer=()
        for option in "${lang[@]}"; do
            if [[ $option == "$prev" ]]; then
                treffer=("$option")
                break
            fi
            [[ $option == "$prev"* ]] && treffer+=("$option")
        done
        ((${#treffer[@]} == 1)) && prev=${treffer[0]}
    fi

    local i nur_pfade=false
    for ((i = 1; i < cword; i++)); do
        [[ ${words[i]} == -- ]] && nur_pfade=true
    done

    if ! $nur_pfade; then
        case $prev in
        -e | --empfindlichkeit)
            mapfile -t COMPREPLY < <(compgen -W 'gering normal hoch' -- "$cur")
            return 0
            ;;
        --sprache)
            mapfile -t COMPREPLY < <(compgen -W 'de en' -- "$cur")
            return 0
            ;;
        --html)
            _rwt_dateien "$cur" html htm
            return 0
            ;;
        --csv)
            _rwt_dateien "$cur" csv
            return 0
            ;;
        --json)
            _rwt_dateien "$cur" json
            return 0
            ;;
        --marker)
            _rwt_dateien "$cur" xml fcpxml edl txt
            return 0
            ;;
        # A timecode and a count: nothing sensible to offer.
        --marker-start | -j | --jobs)
            return 0
            ;;
        esac
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "${lang[*]} ${kurz[*]}" -- "$cur")
            return 0
        fi
    fi
    _rwt_dateien "$cur" mp4 m4v mov mxf mkv avi mts m2ts webm
}

complete -F _rwt rwt
