# bash completion for spline-report: its options, the sections of --sections, and files.
_spline_report() {
  local cur prev words cword split
  _init_completion -s || return

  case $prev in
    --at | --grid | --every | --samples | --integral | --solve | --columns | --group | --slopes | --weights | --threads | --missing | --title | --x-label | --y-label)
      return
      ;;
    --smooth)
      COMPREPLY=($(compgen -W 'gcv cv lambda= df=' -- "$cur"))
      [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
      return
      ;;
    --format)
      COMPREPLY=($(compgen -W 'text json' -- "$cur"))
      return
      ;;
    --time-format)
      COMPREPLY=($(compgen -W '%Y%m%d %m/%d/%Y %d/%m/%Y %m/%d/%y %b-%d-%Y %Y-%j' -- "$cur"))
      return
      ;;
    --separator)
      COMPREPLY=($(compgen -W 'comma semicolon tab blanks' -- "$cur"))
      return
      ;;
    --extrapolate)
      COMPREPLY=($(compgen -W 'refuse cubic linear constant periodic' -- "$cur"))
      return
      ;;
    --ties)
      COMPREPLY=($(compgen -W 'refuse mean first last' -- "$cur"))
      return
      ;;
    --method)
      # One method, or with --plot a comma-separated list: complete the name after the last comma.
      local prefix=
      [[ $cur == *,* ]] && prefix=${cur%,*},
      COMPREPLY=($(compgen -P "$prefix" -W 'spline pchip akima makima steffen hermite linear previous next nearest' -- "${cur##*,}"))
      return
      ;;
    --ends)
      COMPREPLY=($(compgen -W 'straight-last natural clamped: not-a-knot periodic' -- "$cur"))
      [[ ${COMPREPLY-} == *: ]] && compopt -o nospace
      return
      ;;
    --at-file | --plot)
      _filedir
      return
      ;;
    --sections)
      # A comma-separated list: complete the name after the last comma.
      local prefix=
      [[ $cur == *,* ]] && prefix=${cur%,*},
      local IFS=$'\n'
      COMPREPLY=($(compgen -P "$prefix" -W 'input
smoothing
coefficient
interpolation
evaluation
integral
solve
extrema' -- "${cur##*,}"))
      compopt -o nospace
      return
      ;;
  esac
  $split && return

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '--columns --group --header --no-header --decimal-comma --separator --sort --ties --skip-missing --missing --time --time-format --at --at-file --grid --every --samples --exact --format --sections --method --slopes --smooth --weights --band --ends --derivatives --integral --solve --extrema --extrapolate --plot --title --x-label --y-label --log-x --log-y --residuals --threads --help --version --' -- "$cur"))
    [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
    return
  fi
  _filedir
} && complete -F _spline_report spline-report
