#!/usr/bin/env bash
# Drives the kxupdate completion function as bash would (COMP_WORDS,
# COMP_CWORD) and checks what it offers: commands, every command's options
# against 'kxupdate help COMMAND', the board ids of the simulated board
# (by --simulate and by --driver), file and folder names, and that asking
# for board ids never makes a board file.
#
# usage: kxupdate_completion_test.sh KXUPDATE LIBKXSIM
set -u
kxupdate=$(realpath "$1")
libkxsim=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=contrib/bash-completion/kxupdate
source "$here/kxupdate"

failures=0
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kx-completion-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
unset KXSIM_BOARD KXUPDATE_DRIVER LANGUAGE
export LC_ALL=C

# offered WORD...: runs the completion with the words given (the last is the
# word being completed) and prints COMPREPLY sorted, one a line.
offered() {
  COMP_WORDS=("$kxupdate" "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _kxupdate kxupdate "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
}

# expect "WHAT" "EXPECTED (one a line)" WORD...
expect() {
  local what=$1 expected=$2
  shift 2
  local got
  got=$(offered "$@")
  expected=$(printf '%s\n' "$expected" | sed '/^$/d' | sort)
  if [[ "$got" != "$expected" ]]; then
    echo "FAIL $what: 'kxupdate $*'"
    echo "  expected: ${expected//$'\n'/ }"
    echo "  offered:  ${got//$'\n'/ }"
    failures=$((failures + 1))
  fi
}

lines() { printf '%s\n' "$@"; }

# The commands and each command's options, as the tool's help lists them.
expect "commands" "$(lines boards errors help history package srec update versions)" ""
expect "a command's prefix" "package" pa
expect "package's subcommands" "$(lines build extract inspect verify)" package ""
expect "help's topics" "$(lines boards errors history package srec update versions)" help ""
expect "help package's topics" "$(lines build extract inspect verify)" help package ""

options_in_help() {  # the options that begin the indented lines of 'help COMMAND'
  "$kxupdate" --lang en help "$@" | grep -oE '^ +-[a-z-]+(, +-[a-z-]+)?' | tr -d ' ' | tr ',' '\n'
}
commands=$("$kxupdate" --lang en help | sed -n '/^commands:/,/^options/p' |
  grep -oE '^  [a-z]+( (inspect|verify|build|extract))?' | sed 's/^  //')
[[ -n $commands ]] || { echo "FAIL 'kxupdate help' lists no commands"; failures=$((failures + 1)); }
for command in $(printf '%s\n' "$commands" | tr ' ' '_') package; do
  command=${command//_/ }
  # shellcheck disable=SC2086
  expect "options of $command" "$(options_in_help $command)" $command -
done
expect "options before a command" "$(lines --driver --simulate --lang -h --help --version -V)" -

# Values of options.
expect "--lang" "$(lines en ja)" --lang ""
expect "--lang=" "ja" update --lang = j

cat >"$scratch/two-boards.ini" <<'EOF'
[Boards]
Board1=KX58-0001
Board2=ZX10-0001
Board3=KX58-0002
EOF
export KXSIM_BOARD=$scratch/two-boards.ini
both=$(lines KX58-0001 KX58-0002)
expect "--board, simulated" "$both" --simulate update --board ""
expect "--board=, simulated" "$both" --simulate update --board = ""
expect "--board, --simulate after the command" "KX58-0002" versions --simulate --board KX58-0002
expect "--board, by --driver" "$both" --driver "$libkxsim" versions --board K
expect "--board, by --driver=" "$both" --driver = "$libkxsim" update --board ""
KXUPDATE_DRIVER=$libkxsim expect "--board, by KXUPDATE_DRIVER" "$both" update --board ""
unset KXSIM_BOARD
expect "--board, the real driver absent" "" --driver "$scratch/libTessera.so" update --board ""

# No board file yet: nothing offered, and none made.
export KXSIM_BOARD=$scratch/not-yet.ini
expect "--board, no board file" "" --simulate update --board ""
if [[ -e $scratch/not-yet.ini ]]; then
  echo "FAIL asking for board ids made the board file"
  failures=$((failures + 1))
fi
unset KXSIM_BOARD
expect "--board, no default board file" "" --simulate update --board ""
if [[ -e $scratch/kxsim-board.ini ]]; then
  echo "FAIL asking for board ids made kxsim-board.ini"
  failures=$((failures + 1))
fi

# File and folder names where a FILE or DIR is taken.
mkdir -p "$scratch/names/sub folder"
touch "$scratch/names/run.log" "$scratch/names/DERadori.kx"
cd "$scratch/names" || exit 1
files=$(lines DERadori.kx run.log "sub folder")
expect "--log-file" "$files" update --log-file ""
expect "package inspect FILE" "$files" package inspect ""
expect "srec FILE" "$files" srec ""
expect "srec -o OUT" "run.log" srec in.s -o r
expect "package build DIR" "sub folder" package build ""
expect "package extract --out DIR" "sub folder" package extract --out ""
expect "after --, no options" "" update -- -
expect "errors CODE" "$("$kxupdate" errors | cut -f1 | grep '^14')" errors 14

if ((failures > 0)); then
  echo "$failures completion checks failed"
  exit 1
fi
echo "every completion check passed"
