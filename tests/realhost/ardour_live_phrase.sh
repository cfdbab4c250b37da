#!/usr/bin/env bash
# A recorded-sounding piano phrase (fixture/piano_phrase.flac: 28 notes, a melody over a held
# bass, a chord, repeated notes, a low staccato line; its notes in piano_phrase.truth.tsv)
# played through the TAVI plug-in in Ardour 7, headless, with the clean-up on: once Ardour's
# latency compensation is applied (the latency Ardour reports for the track taken off every
# event), the notes must match the played ones far better than the detector's raw notes do,
# and land on them.
#
#   ardour_live_phrase.sh PLUGIN.so WORK RATE BLOCK LOOKAHEAD_MS MIN_F1
#
# Exit status: 0 passed, 1 a check failed, 2 Ardour did not load or run the plug-in,
# 77 Ardour or sox is not installed.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
plugin=$(readlink -f "$1")
work=$2 rate=$3 block=$4 look_ahead_ms=$5 min_f1=$6
python=/usr/bin/python3

needed=(sox)
source "$here/ardour_env.sh"
index_plugin

# The look-ahead counts in whole 10 ms frames of rate / 100 samples; VST 2 host values are
# the share of 250 ms.
latency=$(( look_ahead_ms / 10 * (rate / 100) ))
settings="95=1,96=$("$python" -c "print($look_ahead_ms / 250)")"
sox "$here/fixture/piano_phrase.flac" -t raw -e floating-point -b 32 -c 1 -r "$rate" \
  "$work/phrase.f32" || { echo "FAIL: sox cannot read the phrase"; exit 2; }

timeout -k 10 120 ardour7-lua "$here/ardour/play_phrase.lua" "$plugin" "$work" "$work/phrase.f32" \
  "$rate" "$block" dummy "" "5x Speed" vst "$settings" "$latency" </dev/null \
  >"$work/ardour.log" 2>&1
status=$?
grep '^TAVI ' "$work/ardour.log"
if ! grep -q '^TAVI DONE' "$work/ardour.log"; then
  echo "FAIL: the Ardour session did not finish (exit status $status)"
  grep -v '^TAVI ' "$work/ardour.log" | tail -20
  exit 2
fi
"$python" "$here/check_live_phrase.py" "$work" "$rate" "$latency" \
  "$here/fixture/piano_phrase.truth.tsv" "$min_f1"
