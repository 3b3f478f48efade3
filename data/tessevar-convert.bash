# Bash completion of tessevar-convert, loaded by bash-completion from
# share/bash-completion/completions/tessevar-convert: its options, the slots
# with their "=" (names, or numbers once a digit is typed), after "=" the GIF
# files, after -o or --export folders, after --sheet HTML files, after
# --blocks its two values, after --steady= its scopes.

_tessevar_convert() {
  local cur prev words cword
  # "=" joins a slot and its GIF into one word, as it does --export=FOLDER.
  _init_completion -n = || return

  case $prev in
    -o | --export)
      _filedir -d
      return
      ;;
    --sheet)
      _filedir html
      return
      ;;
    --blocks)
      COMPREPLY=($(compgen -W 'even found' -- "$cur"))
      return
      ;;
    -h | --help | --version)
      return
      ;;
  esac

  local before_equals after_equals
  if [[ $cur == *=* ]]; then
    before_equals=${cur%%=*}
    after_equals=${cur#*=}
    # Readline replaces only the part after "=" when "=" breaks words, as it
    # does by default; otherwise the candidates carry the whole word.
    local keep=
    [[ $COMP_WORDBREAKS == *=* ]] || keep="$before_equals="
    cur=$after_equals
    case $before_equals in
      --export) _filedir -d ;;
      --sheet) _filedir html ;;
      --blocks) COMPREPLY=($(compgen -W 'even found' -- "$cur")) ;;
      --steady) COMPREPLY=($(compgen -W 'group slot all' -- "$cur")) ;;
      -*) return ;;
      *) _filedir gif ;;
    esac
    if [[ -n $keep ]]; then
      local i
      for i in "${!COMPREPLY[@]}"; do COMPREPLY[i]=$keep${COMPREPLY[i]}; done
    fi
    return
  fi

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '-o --export --no-clamp -q --quiet --check --report --json
      --sheet --only-given --keep-others --clean --clean-all --wait --watch --blocks --compose
      --mend-halo --steady -h --help --version' -- "$cur"))
    return
  fi

  # A slot: its action's name in any letter case, or its number.
  local slots='walk run idle eat alert attack1 attack2 gethit die1 idle2 fidget liedown die2'
  [[ $cur == [0-9]* ]] && slots='1 2 3 4 5 6 7 8 9 10 11 12 13'
  local slot
  COMPREPLY=()
  for slot in $slots; do
    [[ $slot == "${cur,,}"* ]] && COMPREPLY+=("$slot=")
  done
  # The GIF follows the "=" at once.
  ((${#COMPREPLY[@]})) && compopt -o nospace
} &&
  complete -F _tessevar_convert tessevar-convert
