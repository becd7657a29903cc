#!/usr/bin/env bash
# The bash completion of spline-report, run as bash runs it: options, section names after
# --sections (also after a comma), and no completion for a value of --samples.
# Usage: completion_test.sh BASH_COMPLETION COMPLETION_FILE
set -u
# shellcheck disable=SC1090
source "$1" && source "$2" || exit 2
# compopt works only inside a completion that bash itself started.
compopt() { :; }

# complete LINE: what the completion offers for the last word of LINE, sorted, on one line
complete_line() {
  read -ra COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$1
  COMP_POINT=${#1}
  COMPREPLY=()
  _spline_report spline-report "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' ' -
}

status=0
expect() {
  local got
  got=$(complete_line "$1")
  if [ "$got" != "$2" ]; then
    echo "completing '$1': got '$got', expected '$2'"
    status=1
  fi
}
expect "spline-report --s" "--samples --sections --skip-missing --slopes --smooth --solve --sort"
expect "spline-report --at" "--at --at-file"
expect "spline-report --ex" "--exact --extrapolate --extrema"
expect "spline-report --sections in" "input integral interpolation"
expect "spline-report --sections input,c" "input,coefficient"
expect "spline-report --samples " ""
expect "spline-report --ends n" "natural not-a-knot"
expect "spline-report --method ma" "makima"
expect "spline-report --m" "--method --missing"
expect "spline-report --t" "--threads --ties --time"
expect "spline-report --ties " "first last mean refuse"
expect "spline-report --ties f" "first"
expect "spline-report --missing " ""
expect "spline-report --threads " ""
exit $status
