#!/usr/bin/env bash
# Plays the test phrase through the TAVI plug-in in Ardour 7, headless (ardour7-lua), and
# checks what the track received: the keys in order, their note-offs, their timing, and the
# audio passed through unchanged. The clean-up is switched off: the track gets the design's
# notes, as they were before the clean-up existed, with no latency.
#
#   ardour_phrase.sh PLUGIN.so WORK RATE BLOCK [dummy|jack] [vst|lv2]
#
# lv2: PLUGIN is the LV2 bundle (TAVI.lv2), which Ardour finds on $LV2_PATH by its URI; the
# same checks hold for the notes on its MIDI output.
# TAVI_ARDOUR_DEFAULT_PATH=1 in the environment: no plug-in path is set for Ardour, which must
# find an installed plug-in in the folders it searches by itself (/usr/lib/vst, /usr/lib/lv2).
# dummy: Ardour's "None (Dummy)" backend, faster than real time. jack: Ardour's JACK backend
# on a JACK server of our own (dummy driver), with the track's MIDI output connected to
# jack_midi_dump, which must see the notes too.
#
# Exit status: 0 passed, 1 a check failed, 2 Ardour did not load or run the plug-in,
# 77 Ardour or another tool is not installed, or the dummy JACK server kept dropping Ardour
# (the test is skipped).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
plugin=$(readlink -f "$1")
work=$2
rate=$3
block=$4
backend=${5:-dummy}
format=${6:-vst}
python=/usr/bin/python3

needed=()
[ "$backend" = jack ] && needed+=(jackd jack_midi_dump jack_lsp)
source "$here/ardour_env.sh"

server_pid="" dump_pid=""
cleanup() {
  for pid in $dump_pid $server_pid; do
    kill "$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
  done
  dump_pid="" server_pid=""
}
trap cleanup EXIT

# Ardour numbers a plug-in's parameters: VST 2 by index, LV2 by its control inputs.
cleanup_off="95=0"
[ "$format" = lv2 ] && cleanup_off="93=0"

target=$plugin
if [ "$format" = lv2 ]; then
  # A folder holding only our bundle: Ardour reads LV2 plug-ins through lilv, without a scan.
  # With TAVI_ARDOUR_DEFAULT_PATH=1 lilv looks where it does by itself (/usr/lib/lv2, ~/.lv2).
  if [ "${TAVI_ARDOUR_DEFAULT_PATH:-}" = 1 ]; then
    unset LV2_PATH
  else
    mkdir -p "$work/lv2" && ln -s "$plugin" "$work/lv2/"
    export LV2_PATH="$work/lv2"
  fi
  target=urn:kelmoran:tavi
else
  index_plugin
fi

"$python" - "$work/phrase.f32" "$rate" <<PY
import sys
sys.path.insert(0, "$here")
import phrase
phrase.write_raw(sys.argv[1], int(sys.argv[2]))
PY

port="" speed="5x Speed"
start_jack() {
  # The name is the same on every run from this work folder: a server that was killed leaves
  # its entry in JACK's registry of at most 8 servers, and only a server of the same name
  # takes a stale entry over.
  export JACK_DEFAULT_SERVER="tavi-ardour-$(cksum <<<"$work" | cut -d' ' -f1)-$1"
  export JACK_NO_AUDIO_RESERVATION=1
  # A client that is slow to answer while Ardour starts on a busy machine must not be thrown
  # out (the default timeout is half a second without real-time scheduling).
  jackd --no-realtime -t 10000 -n "$JACK_DEFAULT_SERVER" -d dummy -r "$rate" -p "$block" \
    >"$work/jackd.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 50); do timeout 5 jack_lsp >/dev/null 2>&1 && break; sleep 0.2; done
  jack_midi_dump -a tavidump >"$work/jack_midi_dump.txt" 2>&1 &
  dump_pid=$!
  for _ in $(seq 50); do
    port=$(timeout 5 jack_lsp 2>/dev/null | grep '^tavidump:' | head -1)
    [ -n "$port" ] && break
    sleep 0.2
  done
  [ -n "$port" ] || { echo "FAIL: no JACK server or MIDI receiver"; cat "$work/jackd.log"; exit 2; }
}

# Now and then the dummy JACK server drops Ardour's connection while the session starts
# ("JACK HALTED"), before the plug-in has played a note: that run says nothing about the
# plug-in, so it is made again, at most twice, and the case is skipped when all three fail.
for attempt in 1 2 3; do
  [ "$backend" = jack ] && start_jack "$attempt"
  timeout -k 10 120 ardour7-lua "$here/ardour/play_phrase.lua" "$target" "$work" \
    "$work/phrase.f32" "$rate" "$block" "$backend" "$port" "$speed" "$format" "$cleanup_off" 0 \
    </dev/null \
    >"$work/ardour.log" 2>&1
  status=$?
  [ -n "$dump_pid" ] && { sleep 0.5; cleanup; }
  if [ "$backend" = jack ] && [ "$attempt" -lt 3 ] && ! grep -q '^TAVI DONE' "$work/ardour.log" \
    && grep -q 'JACK HALTED' "$work/ardour.log"; then
    echo "Ardour lost its JACK server before the phrase ended (attempt $attempt); once more"
    rm -rf "$work/session" "$work/events.tsv" "$work/output.f32"
    continue
  fi
  break
done
if [ "$backend" = jack ] && ! grep -q '^TAVI DONE' "$work/ardour.log" \
  && grep -q 'JACK HALTED' "$work/ardour.log"; then
  echo "SKIP: the dummy JACK server dropped Ardour three times before the phrase ended"
  exit 77
fi
grep '^TAVI ' "$work/ardour.log"
invalid=$(invalid_midi_lines "$work/ardour.log")
if ! grep -q '^TAVI DONE' "$work/ardour.log"; then
  echo "FAIL: the Ardour session did not finish (exit status $status)"
  grep -v '^TAVI ' "$work/ardour.log" | tail -20
  [ -f "$work/jackd.log" ] && tail -20 "$work/jackd.log"
  exit 2
fi
failed=0
if [ "$invalid" -gt 0 ]; then
  echo "FAIL: Ardour read invalid MIDI from the plug-in $invalid times"
  failed=1
fi
"$python" "$here/check_phrase.py" "$work" "$rate" "$block" \
  ${port:+"$work/jack_midi_dump.txt"} || failed=1
exit $failed
