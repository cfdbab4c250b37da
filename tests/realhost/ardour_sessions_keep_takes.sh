#!/usr/bin/env bash
# Two Ardour 7 sessions (headless, ardour7-lua, None (Dummy) backend), each with the LV2
# plug-in recording on a track: each session keeps its own take inside its own folder after
# save, close and reopen. Each session records its own notes, is saved and closed; then each is
# reopened, records other notes into the file its saved state names, and is saved again.
# After every step each session's latest state must name, relative to itself, a take inside
# that session's folder holding the session's latest notes, and no take may land in the home
# folder (where the plug-in records when the host gives it no folder).
#
#   ardour_sessions_keep_takes.sh TAVI.lv2 WORK
#
# Exit status: 0 passed, 1 a check failed, 2 Ardour did not load or run the plug-in, 77 Ardour
# is not installed.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
plugin=$(readlink -f "$1")
work=$2
python=/usr/bin/python3

needed=(find)
source "$here/ardour_env.sh"
# A folder holding only our bundle: Ardour reads LV2 plug-ins through lilv, without a scan.
mkdir -p "$work/lv2" && ln -s "$plugin" "$work/lv2/"
export LV2_PATH="$work/lv2"
# A home of this run's own, without a Documents folder, as on the machine the fault showed.
export HOME="$work/home"
mkdir -p "$HOME"

# What each session plays: its own notes first, other ones once reopened.
declare -A first=([one]="60 64 67" [two]="57 62 69") again=([one]="72 76" [two]="50 55")

run() { # MODE SESSION KEYS
  local input="$work/$2-$1.f32"
  "$python" "$here/takes.py" write "$input" $3
  timeout -k 10 150 ardour7-lua "$here/ardour/record_take.lua" "$1" "$work/$2" "$input" \
    "$work/$2-$1.marker" </dev/null >"$work/$2-$1.log" 2>&1
  local status=$?
  grep '^TAVI ' "$work/$2-$1.log"
  if ! grep -q '^TAVI DONE' "$work/$2-$1.log"; then
    echo "FAIL: Ardour did not finish the $1 run of session $2 (exit status $status)"
    grep -v '^TAVI ' "$work/$2-$1.log" | tail -20
    exit 2
  fi
}

check() { # KEYS-OF-SESSION-ONE KEYS-OF-SESSION-TWO
  "$python" "$here/takes.py" check "$HOME" "$work/one=${1// /,}" "$work/two=${2// /,}" || failed=1
}

failed=0
run new one "${first[one]}"
run new two "${first[two]}"
echo "After both sessions were recorded, saved and closed:"
check "${first[one]}" "${first[two]}"
run reopen one "${again[one]}"
run reopen two "${again[two]}"
echo "After both were reopened, recorded again, saved and closed:"
check "${again[one]}" "${again[two]}"
exit $failed
