#!/usr/bin/env bash
# scripts/verify-bits finds what it is for: on a copy of the corpus where one shipped digest
# is another report's, and one run's arguments are refused, it prints a line for each, a
# summary, and exits 1; with a missing program it exits 2.
# Usage: verify_bits_test.sh VERIFY_BITS PROGRAM (SPLINE_REPORT_EMULATOR passes through)
set -u
script=$1
program=$2
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
cp -r "$(dirname "$script")/../tests/corpus/." "$work/" || exit 2
# The digest of natural given to straight-last, and akima's run given a refused option.
natural=$(awk '$2 == "natural" { print $1 }' "$work/digests.sha256")
awk -v d="$natural" '$2 == "straight-last" { $1 = d; print $1 "  " $2; next } { print }' \
  "$work/digests.sha256" >"$work/digests.new" && mv "$work/digests.new" "$work/digests.sha256"
sed -i 's/^akima .*/akima --method akima --samples 0 small.csv/' "$work/runs.txt"

status=0
got=$(CORPUS=$work THREADS=1 "$script" "$program")
code=$?
expect_line() {
  if ! grep -qE "$1" <<<"$got"; then
    echo "expected a line matching '$1' in:"
    printf '%s\n' "$got"
    status=1
  fi
}
[ $code -eq 1 ] || {
  echo "exit status $code, expected 1"
  status=1
}
expect_line "^verify-bits: straight-last \(threads 1\): sha256 [0-9a-f]{64}, shipped $natural$"
expect_line "^verify-bits: akima \(threads 1\): the run failed: spline-report: --samples"
expect_line "^verify-bits: 2 of [0-9]+ reports \([0-9]+ runs on threads 1\) differ from the shipped digests$"
[ "$(wc -l <<<"$got")" -eq 3 ] || {
  echo "expected three lines, got:"
  printf '%s\n' "$got"
  status=1
}
CORPUS=$work "$script" "$work/no-such-program" 2>/dev/null
[ $? -eq 2 ] || {
  echo "a missing program should exit 2"
  status=1
}
exit $status
