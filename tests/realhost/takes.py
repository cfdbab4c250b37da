"""The recording test's inputs and checks: each session plays its own notes, and the take its
LV2 plug-in recorded must be inside that session's folder, named by the saved state relative to
it, and hold those notes.

    takes.py write OUT.f32 KEY...
        writes sine notes of these MIDI keys, one after another (0.4 s each, 0.2 s apart), as
        raw mono 32-bit floats at 48 kHz
    takes.py check HOME SESSION=KEY,KEY,... ...
        checks each session folder: its plug-in's latest saved state names the take relative to
        the state, the name leads to a file inside the session folder, and that file holds
        exactly those keys in that order; and HOME holds no MIDI file (where the plug-in records
        when the host gives it no folder). Prints what it found and one line per failed check;
        exits 1 when a check failed."""

import glob
import math
import os
import re
import struct
import sys

import mido

RATE = 48000
OUTPUT_FILE = "urn:kelmoran:tavi#outputFile"


def write(path, keys):
    note, gap, fade = int(0.4 * RATE), int(0.2 * RATE), int(0.005 * RATE)
    out = [0.0] * gap
    for key in keys:
        frequency = 440.0 * 2 ** ((key - 69) / 12)
        for i in range(note):
            gain = min(1.0, i / fade, (note - 1 - i) / fade)
            out.append(0.4 * gain * math.sin(2 * math.pi * frequency * i / RATE))
        out.extend([0.0] * gap)
    with open(path, "wb") as f:
        f.write(struct.pack("<%df" % len(out), *out))


def keys_of(path):
    return [m.note for m in mido.MidiFile(path) if m.type == "note_on" and m.velocity > 0]


def latest_state(session):
    """The plug-in's state folder saved last: plugins/<insert>/state<N> with the highest N."""
    states = glob.glob(os.path.join(session, "plugins", "*", "state*", "state.ttl"))
    if not states:
        return None
    return max(states, key=lambda p: int(re.search(r"state(\d+)/state.ttl$", p).group(1)))


def check_session(session, keys, failures):
    state = latest_state(session)
    if not state:
        failures.append("%s: no saved plug-in state" % session)
        return
    with open(state) as f:
        found = re.search("<%s>\\s+<([^>]*)>" % re.escape(OUTPUT_FILE), f.read())
    if not found:
        failures.append("%s: the state names no recording file" % state)
        return
    stored = found.group(1)
    take = os.path.realpath(os.path.join(os.path.dirname(state), stored))
    print("  %s: stored %s -> %s" % (os.path.basename(session), stored, take))
    if stored.startswith("/") or stored.startswith("file:"):
        failures.append("%s: the recording file is stored absolute (%s)" % (session, stored))
    if not take.startswith(os.path.realpath(session) + "/"):
        failures.append("%s: the take %s is outside the session folder" % (session, take))
    if not os.path.isfile(take):
        failures.append("%s: no take at %s" % (session, take))
        return
    heard = keys_of(take)
    print("    keys %s (played %s)" % (heard, keys))
    if heard != keys:
        failures.append("%s: the take holds keys %s, not the %s played" % (session, heard, keys))


def check(home, sessions):
    failures = []
    for argument in sessions:
        session, keys = argument.split("=")
        check_session(session, [int(k) for k in keys.split(",")], failures)
    strays = [os.path.join(d, f) for d, _, files in os.walk(home) for f in files if f.endswith(".mid")]
    if strays:
        failures.append("MIDI files outside the sessions: %s" % strays)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2], [int(k) for k in sys.argv[3:]])
    else:
        sys.exit(check(sys.argv[2], sys.argv[3:]))
