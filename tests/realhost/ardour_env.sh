# Sourced by the Ardour test scripts: skips when a tool is missing, makes $work anew with a
# private Ardour configuration holding our Lua scripts, and indexes the plug-in with Ardour's
# own scanner on request. Needs $here, $plugin (absolute) and $work; $needed may name tools
# the script needs beside ardour7-lua.

scanner=/usr/lib/ardour7/ardour-vst-scanner
for tool in ardour7-lua timeout "${needed[@]}"; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x "$scanner" ] || { echo "SKIP: $scanner is not installed"; exit 77; }
[ -e "$plugin" ] || { echo "FAIL: no plug-in at $plugin"; exit 2; }

rm -rf "$work"
mkdir -p "$work" && work=$(readlink -f "$work")

export PYTHONDONTWRITEBYTECODE=1 # no compiled Python beside the test scripts

# Ardour's settings and caches of this run only.
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
# Ardour looks for VST 2 plug-ins in $LXVST_PATH, else in folders of its own (/usr/lib/vst
# among them). TAVI_ARDOUR_DEFAULT_PATH=1 sets no path: an installed plug-in must be found
# where Ardour looks by itself.
if [ "${TAVI_ARDOUR_DEFAULT_PATH:-}" = 1 ]; then
  unset LXVST_PATH
else
  export LXVST_PATH=$(dirname "$plugin")
fi
mkdir -p "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
cp "$here"/ardour/tavi_feed.lua "$here"/ardour/tavi_listen.lua "$XDG_CONFIG_HOME/ardour7/scripts/"

# Ardour reads plug-ins only from the index its scanner writes, and only an index newer than
# the plug-in (in whole seconds).
index_plugin() {
  LD_LIBRARY_PATH=/usr/lib/ardour7 timeout -k 5 60 "$scanner" -v -f "$plugin" >"$work/scan.log" 2>&1
  local index built
  index=$(grep -lF "binary=\"$plugin\"" "$XDG_CACHE_HOME"/ardour7/vst/*.v2i 2>/dev/null | head -1)
  if [ -z "$index" ]; then
    echo "FAIL: Ardour's scanner did not index the plug-in"
    cat "$work/scan.log"
    exit 2
  fi
  built=$(stat -c %Y "$plugin")
  [ "$(stat -c %Y "$index")" -gt "$built" ] || touch -d "@$((built + 1))" "$index"
  grep -o '<VST2Info[^>]*>' "$index"
}

# Lines in an Ardour log that show it read invalid MIDI from the plug-in's buffers.
invalid_midi_lines() {
  grep -c -E 'unknown status byte|not within range' "$1"
}
