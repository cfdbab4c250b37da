# Sourced by the Ardour test scripts: a private Ardour configuration in $work, and the plug-in
# indexed by Ardour's own scanner. Needs $plugin (absolute) and $work (new folder).

scanner=/usr/lib/ardour7/ardour-vst-scanner
[ -x "$scanner" ] || { echo "SKIP: $scanner is not installed"; exit 77; }

export PYTHONDONTWRITEBYTECODE=1 # no compiled Python beside the test scripts

# Ardour's settings and caches of this run only.
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
export LXVST_PATH=$(dirname "$plugin")
mkdir -p "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"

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
