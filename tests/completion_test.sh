#!/usr/bin/env bash
# The bash completion of spline-report, run as bash runs it: options, section names after
# --sections (also after a comma), and no completion for a value of --samples. The values of
# --method, --ends and --extrapolate are the ones the program's refusal of an unknown value
# lists, which it reads from the library's tables: a method, kind or rule that the completion
# lacks fails here.
# Usage: completion_test.sh BASH_COMPLETION COMPLETION_FILE PROGRAM [EMULATOR...]
set -u
# shellcheck disable=SC1090
source "$1" && source "$2" || exit 2
program=("${@:4}" "$3")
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
expect "spline-report --s" "--samples --sections --separator --skip-missing --slopes --smooth --solve --sort"
expect "spline-report --at" "--at --at-file"
expect "spline-report --ex" "--exact --extrapolate --extrema"
expect "spline-report --sections in" "input integral interpolation"
expect "spline-report --sections input,c" "input,coefficient"
expect "spline-report --samples " ""
# --band's level may be left out: an option may follow it.
expect "spline-report --band --sm" "--smooth"
expect "spline-report --ends n" "natural not-a-knot"
expect "spline-report --method ma" "makima"
expect "spline-report --method spline,p" "spline,pchip spline,previous"
expect "spline-report --separator b" "blanks"
expect "spline-report --m" "--method --missing"
expect "spline-report --t" "--threads --ties --time --time-format --title"
expect "spline-report --time-format %m" "%m/%d/%Y %m/%d/%y"
expect "spline-report --ties " "first last mean refuse"
expect "spline-report --ties f" "first"
expect "spline-report --missing " ""
expect "spline-report --threads " ""
# table_names OPTION: the names of the program's refusal of an unknown value of OPTION ("the
# methods are a, b and c"), sorted on one line; a name with values ("clamped:S0,SN") as the
# completion offers it, up to its colon.
table_names() {
  "${program[@]}" "$1" '?' 2>&1 >/dev/null | sed -n 's/.* (the [a-z]* are \(.*\))$/\1/p' |
    sed 's/ and /, /; s/, /\n/g' | sed 's/:.*/:/' | sort | paste -sd ' ' -
}
for option in --method --ends --extrapolate; do
  names=$(table_names "$option")
  if [ -z "$names" ]; then
    echo "$option: the program's refusal lists no names"
    status=1
  fi
  expect "spline-report $option " "$names"
done
exit $status
