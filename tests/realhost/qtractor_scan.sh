#!/usr/bin/env bash
# Qtractor's plug-in scanner, a real host: qtractor_plugin_scan (Debian's qtractor) reads
# "TYPE:path" lines on stdin, loads each plug-in with its own host callback (which answers the
# sample-rate question by calling effSetSampleRate on the effect it is passed) and prints one
# line per plug-in:
#
#   VST|name|audio ins:outs|MIDI ins:outs|parameters:0|flags|path|index|0xUniqueID
#
# The VST 2 plug-in must be listed with its ports, its editor (GUI) and its state chunk (EXT),
# and the scanner must end with status 0. The scanner has no LV2 branch: Qtractor lists LV2
# plug-ins in its own process through lilv (the LV2 tests cover what lilv reads), and the
# scanner ends its input at an "LV2:" line; that line must still leave it at status 0.
#
#   qtractor_scan.sh PLUGIN.so LV2_FOLDER
#
# Exit status: 0 passed, 1 a check failed, 77 Qtractor is not installed (the test is skipped).
set -uo pipefail

plugin=$(readlink -f "$1")
lv2_folder=$(readlink -f "$2")
scanner=${QTRACTOR_PLUGIN_SCAN:-/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan}
[ -x "$scanner" ] || { echo "SKIP: $scanner is not installed"; exit 77; }

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# The VST 2 plug-in, twice in one run: a host scans many files with one scanner process.
output=$(printf 'VST2:%s\nVST2:%s\n' "$plugin" "$plugin" | timeout -k 5 60 "$scanner" 2>&1)
status=$?
echo "$output"
[ "$status" -eq 0 ] || fail "the scanner ended with status $status on the VST 2 plug-in"
expected="VST|TAVI Audio To MIDI VST|1:1|1:1|97:0|GUI,EXT,RT|$plugin|0|0x54415631"
listed=$(grep -c -F -x "$expected" <<<"$output")
[ "$listed" -eq 2 ] || fail "the plug-in was listed $listed times as \"$expected\", not twice"
grep -q "plugin file error" <<<"$output" && fail "the scanner could not read the plug-in"

# The LV2 plug-in by its URI, as the line Qtractor would write for it.
output=$(printf 'LV2:urn:kelmoran:tavi\n' | LV2_PATH="$lv2_folder" timeout -k 5 60 "$scanner" 2>&1)
status=$?
[ -z "$output" ] || echo "$output"
[ "$status" -eq 0 ] || fail "the scanner ended with status $status on the LV2 plug-in"

[ "$failed" -eq 0 ] && echo "PASS: Qtractor's scanner lists TAVI"
exit "$failed"
