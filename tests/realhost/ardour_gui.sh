#!/usr/bin/env bash
# Opens a session with the TAVI plug-in on a track in the real Ardour 7 GUI, under an Xvfb of
# our own, with the plug-in's window marked open, and checks that Ardour loads it cleanly:
# the plug-in's window appears, Ardour never reads invalid MIDI from the plug-in and is
# still running.
#
#   ardour_gui.sh PLUGIN.so WORK
#
# Ardour shows the plug-in's own editor when it has one, else its generic controls; both
# pass, unless TAVI_REQUIRE_EDITOR=1 asks for the plug-in's own editor.
#
# Exit status: 0 passed, 1 a check failed, 2 the session could not be made or Ardour or
# Xvfb did not come up, 77 Ardour or an X tool is not installed (the test is skipped).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
plugin=$(readlink -f "$1")
work=$2
timeout_s=${TAVI_GUI_TIMEOUT:-60}

needed=(ardour Xvfb xdotool xwininfo)
source "$here/ardour_env.sh"
index_plugin

# The session, made headless. Ardour runs the plug-in on the track meanwhile.
track=TAVIGUI
timeout -k 5 60 ardour7-lua "$here/ardour/make_session.lua" "$plugin" "$work/session" gui "$track" \
  </dev/null >"$work/make_session.log" 2>&1
grep '^TAVI ' "$work/make_session.log"
grep -q '^TAVI DONE' "$work/make_session.log" || { echo "FAIL: the session was not made"; exit 2; }
failed=0
invalid=$(invalid_midi_lines "$work/make_session.log")
if [ "$invalid" -gt 0 ]; then
  echo "FAIL: Ardour read invalid MIDI from the plug-in $invalid times while making the session"
  failed=1
fi

# Ardour reopens at load the windows that a session marks visible: mark the plug-in's.
route=$(sed -n 's/^TAVI ROUTE //p' "$work/make_session.log")
processor=$(sed -n 's/^TAVI PROCESSOR //p' "$work/make_session.log")
/usr/bin/python3 - "$work/session/gui.ardour" "P-$route-$processor" <<'PY' || exit 2
import sys
import xml.etree.ElementTree as ET
path, name = sys.argv[1:3]
tree = ET.parse(path)
extra = tree.getroot().find("Extra")
if extra is None:
    extra = ET.SubElement(tree.getroot(), "Extra")
ui = extra.find("UI")
if ui is None:
    ui = ET.SubElement(extra, "UI")
ET.SubElement(ui, "Window", {"name": name, "visible": "1", "x-off": "40", "y-off": "40",
                              "x-size": "-1", "y-size": "-1", "custom-ui": "1"})
tree.write(path, encoding="UTF-8", xml_declaration=True)
PY

# A user who has run Ardour before (no first-run wizard), with the dummy backend preset.
touch "$XDG_CONFIG_HOME/ardour7/.a7"
sed "s/LAST_USED/$(date +%s)/" "$here/ardour/config.xml" >"$XDG_CONFIG_HOME/ardour7/config"

xvfb_pid="" ardour_pid=""
cleanup() {
  for pid in $ardour_pid $xvfb_pid; do
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
  done
  ardour_pid="" xvfb_pid=""
}
trap cleanup EXIT

# Xvfb picks a free display and tells it on a file descriptor.
Xvfb -displayfd 7 -screen 0 1600x1000x24 -nolisten tcp 7>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 2; }
export DISPLAY=":$(head -1 "$work/display")"

timeout -k 5 "$timeout_s" ardour -n -a "$work/session/gui.ardour" </dev/null >"$work/ardour.log" 2>&1 &
ardour_pid=$!
window=""
for _ in $(seq $((timeout_s * 4))); do
  kill -0 "$ardour_pid" 2>/dev/null || break
  window=$(xdotool search --onlyvisible --name "^$track: " 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.25
done
if [ -z "$window" ]; then
  echo "FAIL: the plug-in's window did not appear (Ardour log: $work/ardour.log)"
  tail -20 "$work/ardour.log"
  exit 2
fi
echo "window: $(xdotool getwindowname "$window")"
sleep "${TAVI_GUI_SETTLE:-3}" # the session runs; the plug-in processes and draws

# The plug-in's own editor is a window of another X client inside Ardour's window; with
# Ardour's generic controls every window of the tree belongs to Ardour.
xwininfo -tree -id "$window" >"$work/window-tree.txt" 2>&1
editor=$(/usr/bin/python3 - "$work/window-tree.txt" "$window" <<'PY'
import re, sys
client = int(sys.argv[2]) >> 21  # Xvfb gives each client 2^21 resource ids
ids = [int(i, 16) for i in re.findall(r"^\s+(0x[0-9a-f]+) ", open(sys.argv[1]).read(), re.M)]
print("own" if any(i >> 21 != client for i in ids) else "generic")
PY
)
echo "editor: $editor"
command -v import >/dev/null && import -window root "$work/screen.png" 2>/dev/null

if ! kill -0 "$ardour_pid" 2>/dev/null; then
  echo "FAIL: Ardour stopped while the session was open"
  failed=1
fi
cleanup
invalid=$(invalid_midi_lines "$work/ardour.log")
if [ "$invalid" -gt 0 ]; then
  echo "FAIL: Ardour read invalid MIDI from the plug-in $invalid times (see $work/ardour.log)"
  failed=1
fi
if [ "${TAVI_REQUIRE_EDITOR:-0}" = 1 ] && [ "$editor" != own ]; then
  echo "FAIL: Ardour showed its generic controls, not the plug-in's editor"
  failed=1
fi
exit $failed
