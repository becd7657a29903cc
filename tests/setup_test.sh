#!/usr/bin/env bash
# scripts/setup against fake dpkg-query, apt-get, sudo, id, locale and localedef on a PATH
# that holds nothing else of the system's but awk and env: it installs exactly the missing
# packages (unknown to dpkg, or removed with their configuration left), as root directly and
# otherwise through sudo; without sudo it prints the command and exits 1; with nothing
# missing it calls nothing and prints nothing.
# Usage: setup_test.sh SETUP
set -u
setup=$1
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
fakes=$work/bin
mkdir -p "$fakes"
for tool in awk env; do
  ln -s "$(command -v "$tool")" "$fakes/$tool" || exit 2
done
bash=$(command -v bash)
# What the fakes read (the machine's state) and write (each call, to calls) is in $work.
export FAKE_STATE=$work FAKE_GREP
FAKE_GREP=$(command -v grep)
fake() {
  { printf '#!%s\n' "$bash" && cat; } >"$fakes/$1" && chmod +x "$fakes/$1"
}
# -W -f=FORMAT NAME...: "name status" for each name it knows, an error for the others.
fake dpkg-query <<'EOF'
shift 2
for p in "$@"; do
  if "$FAKE_GREP" -qxF -- "$p" "$FAKE_STATE/installed"; then echo "$p install ok installed"
  elif "$FAKE_GREP" -qxF -- "$p" "$FAKE_STATE/removed"; then echo "$p deinstall ok config-files"
  else echo "dpkg-query: no packages found matching $p" >&2; status=1; fi
done
exit ${status:-0}
EOF
fake apt-get <<'EOF'
echo "apt-get $* (DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-})" >>"$FAKE_STATE/calls"
[ "$1" != install ] || [ ! -e "$FAKE_STATE/install-fails" ]
EOF
fake sudo <<'EOF'
echo sudo >>"$FAKE_STATE/calls"
exec "$@"
EOF
fake id <<'EOF'
[ "$1" = -u ] && echo "$(<"$FAKE_STATE/uid")"
EOF
fake locale <<'EOF'
[ "$1" = -a ] && echo "$(<"$FAKE_STATE/locales")"
EOF
fake localedef <<'EOF'
echo "localedef $*" >>"$FAKE_STATE/calls"
EOF

all=$("$setup" --list --check) || exit 2
plain=$("$setup" --list) || exit 2

status=0
fail() {
  printf 'case %s: %s\n' "$name" "$1"
  status=1
}

# A case: name, uid, sudo (yes or no), the packages to drop from the installed ones ("removed:"
# before a name: dpkg still knows it), locales, the arguments, then the expected status,
# output and calls (lines joined by |).
run_case() {
  name=$1
  local uid=$2 sudo=$3 drop=$4 locales=$5 args=$6 want_status=$7 want_out=$8 want_calls=$9
  printf '%s\n' "$all" >"$work/installed"
  : >"$work/removed" && : >"$work/calls" && rm -f "$work/install-fails"
  local p
  for p in $drop; do
    case $p in
      removed:*) p=${p#removed:} && echo "$p" >>"$work/removed" ;;
      install-fails) touch "$work/install-fails" && continue ;;
    esac
    awk -v p="$p" '$0 != p' "$work/installed" >"$work/installed.new" && mv "$work/installed.new" "$work/installed"
  done
  echo "$uid" >"$work/uid"
  tr ' ' '\n' <<<"$locales" >"$work/locales"
  [ "$sudo" = yes ] || mv "$fakes/sudo" "$work/sudo.away"
  local out got_status
  # shellcheck disable=SC2086 # the arguments are words
  out=$(PATH=$fakes "$bash" "$setup" $args 2>&1)
  got_status=$?
  [ "$sudo" = yes ] || mv "$work/sudo.away" "$fakes/sudo"
  [ "$got_status" = "$want_status" ] || fail "exit status $got_status, expected $want_status; output: $out"
  [ "$out" = "$(printf '%b' "$want_out")" ] || fail "output
$out
expected
$(printf '%b' "$want_out")"
  local calls
  calls=$(paste -sd'|' "$work/calls")
  [ "$calls" = "$want_calls" ] || fail "calls '$calls', expected '$want_calls'"
}

locales="C C.utf8 POSIX de_DE.utf8"
noninteractive="(DEBIAN_FRONTEND=noninteractive)"
# The first and the last of the plain list, and one that only --check installs.
first=$(head -n 1 <<<"$plain")
last=$(tail -n 1 <<<"$plain")
checks_only=chromium
if ! grep -qxF "$checks_only" <<<"$all" || grep -qxF "$checks_only" <<<"$plain"; then
  echo "$checks_only is not in --check's list alone"
  exit 1
fi

run_case "nothing missing" 0 no "" "$locales" "" 0 "" ""
run_case "nothing missing, --check" 1000 no "" "$locales" "--check" 0 "" ""
run_case "nothing missing of the plain list" 0 no "$checks_only" "$locales" "" 0 "" ""
run_case "two missing, as root" 0 no "$last removed:$first" "$locales" "" 0 \
  "setup: installing $first $last" \
  "apt-get update -qq $noninteractive|apt-get install -y -qq $first $last $noninteractive"
run_case "one for the checks, --check" 0 no "$checks_only" "$locales" "--check" 0 \
  "setup: installing $checks_only" \
  "apt-get update -qq $noninteractive|apt-get install -y -qq $checks_only $noninteractive"
run_case "through sudo" 1000 yes "$first" "$locales" "" 0 "setup: installing $first" \
  "sudo|apt-get update -qq $noninteractive|sudo|apt-get install -y -qq $first $noninteractive"
run_case "no sudo" 1000 no "$first $last" "$locales" "" 1 \
  "setup: $first $last missing, and no sudo here; as root, run:\n  apt-get update && apt-get install -y -qq $first $last" ""
run_case "no locale" 0 no "" "C POSIX" "" 0 "setup: making the locale de_DE.UTF-8" \
  "localedef -i de_DE -f UTF-8 de_DE.UTF-8"
run_case "no locale and no sudo" 1000 no "" "C POSIX" "" 1 \
  "setup: the locale de_DE.UTF-8 missing, and no sudo here; as root, run:\n  localedef -i de_DE -f UTF-8 de_DE.UTF-8" ""
run_case "apt-get fails" 0 no "$first install-fails" "$locales" "" 1 \
  "setup: installing $first\nsetup: apt-get install failed" \
  "apt-get update -qq $noninteractive|apt-get install -y -qq $first $noninteractive"
run_case "a wrong argument" 0 no "" "$locales" "--all" 2 "usage: scripts/setup [--list] [--check]" ""
exit $status
