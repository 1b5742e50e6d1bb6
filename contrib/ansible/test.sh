#!/usr/bin/env bash
# The kxupdate role and the report playbook, run by ansible-playbook against
# this machine (connection local) on the simulated board, with the sample
# component files: a first run writes the board (changed), a second finds it
# up to date (unchanged), a damaged package fails the host, and the report
# lists the board with its versions and the three runs of its history.
#
#   contrib/ansible/test.sh [BUILD_DIR]     (default: build/default)
#
# kxupdate and the simulated board must be built in BUILD_DIR. Installs the
# Debian package ansible when ansible-playbook is missing. Works in a scratch
# folder, removed at the end (kept with KX_ANSIBLE_KEEP=1); the board, the
# history and the report live there, nothing of the machine's own is touched.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$top/build/default}" && pwd)
kxupdate="$build/cli/kxupdate"
if [ ! -x "$kxupdate" ] || [ ! -e "$build/simboard/libkxsim.so" ]; then
  echo "test.sh: build kxupdate and kxsim in $build first" >&2
  exit 1
fi

if ! command -v ansible-playbook >/dev/null; then
  echo "installing: ansible"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  wait_lock=(-o "DPkg::Lock::Timeout=${KX_APT_LOCK_WAIT:-600}")
  $SUDO apt-get "${wait_lock[@]}" update -qq
  $SUDO apt-get "${wait_lock[@]}" install -y -qq --no-install-recommends ansible >/dev/null
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kx-ansible-XXXXXX")
if [ -n "${KX_ANSIBLE_KEEP:-}" ]; then
  trap 'echo "=== ansible: kept $scratch"' EXIT
else
  trap 'rm -rf "$scratch"' EXIT
fi
mkdir -p "$scratch/shipped" "$scratch/damaged" "$scratch/ansible"
cp "$top"/samples/KX* "$scratch/shipped/"
printf '[Driver]\nDelayMs=0\nStepPercent=50\n[Boards]\nBoard1=KX58-0001\n' >"$scratch/board.ini"
echo "localhost ansible_connection=local ansible_python_interpreter=auto_silent" >"$scratch/hosts"
: >"$scratch/ansible.cfg"

# Ansible's own files in the scratch folder too; facts are not gathered
# (the role then takes the host for POSIX); each run's result as JSON.
export ANSIBLE_CONFIG="$scratch/ansible.cfg" ANSIBLE_HOME="$scratch/ansible"
export ANSIBLE_LOCAL_TEMP="$scratch/ansible/tmp" ANSIBLE_REMOTE_TEMP="$scratch/ansible/remote"
export ANSIBLE_GATHERING=explicit ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_NOCOLOR=1 ANSIBLE_PIPELINING=1
export ANSIBLE_STDOUT_CALLBACK=ansible.posix.json

# The variables of a run; $1: the files to ship, as a JSON array.
variables() {
  cat <<JSON
{"kxupdate_hosts": "localhost",
 "kxupdate_files": $1,
 "kxupdate_dir": "$scratch/host/update",
 "kxupdate_command": "$kxupdate",
 "kxupdate_options": ["--simulate"],
 "kxupdate_update_options": ["--history", "$scratch/history.jsonl"],
 "kxupdate_history_options": ["--history", "$scratch/history.jsonl"],
 "kxupdate_environment": {"KXSIM_BOARD": "$scratch/board.ini", "LANGUAGE": "en"},
 "kxupdate_report_file": "$scratch/kxupdate-report.json"}
JSON
}
shipped=$(cd "$scratch/shipped" && printf '"%s",' "$scratch"/shipped/KX* | sed 's/,$//')
variables "[$shipped]" >"$scratch/vars.json"

# Runs a playbook; its JSON result goes to $scratch/<name>.json, its exit
# status to the variable status.
play() {
  local name=$1 playbook=$2 vars=$3
  status=0
  ansible-playbook -i "$scratch/hosts" "$here/$playbook" -e "@$vars" >"$scratch/$name.json" \
    2>"$scratch/$name.err" || status=$?
}

# Judges a run's JSON result with Python: $1 the run, $2 a Python condition
# on `stats` (localhost's recap) and `msgs` (every task's msg).
expect() {
  python3 - "$scratch/$1.json" "$2" "$1" <<'PY' || { cat "$scratch/$1.err" >&2; exit 1; }
import json, sys
result = json.load(open(sys.argv[1]))
stats = result["stats"]["localhost"]
msgs = [str(host.get("msg", "")) for play in result["plays"] for task in play["tasks"]
        for host in task["hosts"].values()]
if not eval(sys.argv[2]):
    sys.exit("%s: not %s\nstats: %s\nmessages: %s" % (sys.argv[3], sys.argv[2], stats, msgs))
PY
}

echo "=== ansible: first run writes the board"
play first update.yml "$scratch/vars.json"
[ "$status" -eq 0 ] || { cat "$scratch/first.err" "$scratch/first.json" >&2; exit 1; }
expect first "stats['changed'] > 0 and stats['failures'] == 0 and \
  any('KX58-0001: completed; written: FPGA1, FPGA2, Firm(Appl), Firm(Boot)' in m for m in msgs)"

echo "=== ansible: second run finds it up to date"
play second update.yml "$scratch/vars.json"
[ "$status" -eq 0 ] || { cat "$scratch/second.err" "$scratch/second.json" >&2; exit 1; }
expect second "stats['changed'] == 0 and stats['failures'] == 0 and \
  any('KX58-0001: not-needed; written: nothing' in m for m in msgs)"

echo "=== ansible: a damaged package fails the host"
python3 - "$scratch/host/update/DERadori.kx" "$scratch/damaged/DERadori.kx" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[300] ^= 1  # an image byte: the checksum no longer matches
open(sys.argv[2], "wb").write(data)
PY
variables "[\"$scratch/damaged/DERadori.kx\"]" >"$scratch/damaged.vars.json"
play damaged update.yml "$scratch/damaged.vars.json"
[ "$status" -eq 2 ] || { echo "exit status $status, not 2" >&2; cat "$scratch/damaged.json" >&2; exit 1; }
expect damaged "stats['failures'] == 1 and \
  any('exit status 4 (failed, error 04) on board KX58-0001' in m for m in msgs)"

echo "=== ansible: the report lists the board and its history"
play report report.yml "$scratch/vars.json"
[ "$status" -eq 0 ] || { cat "$scratch/report.err" "$scratch/report.json" >&2; exit 1; }
python3 - "$scratch/kxupdate-report.json" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
host = report["hosts"]["localhost"]
assert [b["board"] for b in host["boards"]] == ["KX58-0001"], host["boards"]
assert host["boards"][0]["versions"]["5"] == "V01.02.00", host["boards"][0]
assert [r["outcome"] for r in host["history"]] == ["completed", "not-needed", "failed"], host
assert host["history"][2]["error_code"] == "04", host["history"][2]
assert host["problems"] == [], host["problems"]
PY
echo "=== ansible: all passed"
