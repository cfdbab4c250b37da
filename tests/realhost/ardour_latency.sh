#!/usr/bin/env bash
# The plug-in's latency in Ardour 7, headless (ardour7-lua, None (Dummy) backend): with the
# clean-up and a look-ahead set, Ardour must report the look-ahead in samples at the session
# rate as the plug-in's and the track's latency, and the audio must come out of the plug-in
# delayed by exactly that many samples, bit for bit otherwise.
#
#   ardour_latency.sh PLUGIN.so WORK RATE BLOCK CLEANUP LOOKAHEAD_MS
#
# CLEANUP is 1 (on) or 0 (off: no latency, the audio unchanged). Exit status: 0 passed, 1 a
# check failed, 2 Ardour did not load or run the plug-in, 77 Ardour is not installed.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
plugin=$(readlink -f "$1")
work=$2 rate=$3 block=$4 cleanup=$5 look_ahead_ms=$6
python=/usr/bin/python3

needed=()
source "$here/ardour_env.sh"
index_plugin

# The look-ahead counts in whole 10 ms frames of rate / 100 samples; VST 2 host values are
# the share of 250 ms.
latency=$(( cleanup ? look_ahead_ms / 10 * (rate / 100) : 0 ))
settings="95=$cleanup,96=$("$python" -c "print($look_ahead_ms / 250)")"
"$python" - "$work/phrase.f32" "$rate" <<PY
import sys
sys.path.insert(0, "$here")
import phrase
phrase.write_raw(sys.argv[1], int(sys.argv[2]))
PY

timeout -k 10 120 ardour7-lua "$here/ardour/play_phrase.lua" "$plugin" "$work" "$work/phrase.f32" \
  "$rate" "$block" dummy "" "5x Speed" vst "$settings" "$latency" </dev/null >"$work/ardour.log" 2>&1
status=$?
grep '^TAVI ' "$work/ardour.log"
if ! grep -q '^TAVI DONE' "$work/ardour.log"; then
  echo "FAIL: the Ardour session did not finish (exit status $status)"
  grep -v '^TAVI ' "$work/ardour.log" | tail -20
  exit 2
fi
"$python" "$here/check_latency.py" "$work" "$latency"
