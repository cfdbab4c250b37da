#!/usr/bin/env bash
# A VST 2 session keeps the recording's file: Ardour 7, headless (ardour7-lua), saves the TAVI
# plug-in's state chunk with the session, and a session whose plug-in had a file chosen (and
# File Out switched on) reopens with that file chosen: Ardour hands the chunk back to a new
# instance, whose own chunk, saved again, names the same file.
#
#   ardour_session_file.sh PLUGIN.so WORK
#
# The file is chosen by rewriting the chunk of the saved session (session_chunk.py), as the
# options page would have set it: Ardour's Lua cannot reach the plug-in's own dialog.
#
# Exit status: 0 passed, 1 a check failed, 2 Ardour did not load the plug-in or the session,
# 77 Ardour is not installed (the test is skipped).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
plugin=$(readlink -f "$1")
work=$2
python=/usr/bin/python3

source "$here/ardour_env.sh"
index_plugin

session="$work/session"
timeout -k 5 60 ardour7-lua "$here/ardour/make_session.lua" "$plugin" "$session" take TAVITAKE \
  </dev/null >"$work/make_session.log" 2>&1
grep '^TAVI ' "$work/make_session.log"
grep -q '^TAVI DONE' "$work/make_session.log" || { echo "FAIL: the session was not made"; exit 2; }
$python "$here/session_chunk.py" show "$session/take.ardour" || {
  echo "FAIL: Ardour saved no chunk of the plug-in"
  exit 1
}

mkdir -p "$work/takes"
chosen="$work/takes/the chosen take.mid"
$python "$here/session_chunk.py" choose "$session/take.ardour" "$chosen" || exit 1

timeout -k 5 60 ardour7-lua "$here/ardour/reopen_session.lua" "$session" take \
  </dev/null >"$work/reopen_session.log" 2>&1
grep '^TAVI ' "$work/reopen_session.log"
grep -q '^TAVI DONE' "$work/reopen_session.log" || { echo "FAIL: the session did not reopen"; exit 2; }

shown=$($python "$here/session_chunk.py" show "$session/take.ardour") || exit 1
echo "$shown"
failed=0
grep -q -F -x "FILE $chosen" <<<"$shown" || { echo "FAIL: the reopened session lost the file"; failed=1; }
grep -q -F -x "FILE_OUT 1" <<<"$shown" || { echo "FAIL: the reopened session lost File Out"; failed=1; }
[ "$failed" -eq 0 ] && echo "PASS: the reopened session records into $chosen"
exit "$failed"
