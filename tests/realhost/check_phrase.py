"""Checks what an Ardour track received from the TAVI plug-in while the phrase played:
    check_phrase.py WORK RATE BLOCK [JACK_DUMP]
WORK holds the session script's events.tsv and output.f32 and the phrase.f32 it played.
Prints what it found and one line per failed check; exits 1 when a check failed."""

import struct
import sys

import phrase


def read_floats(path):
    with open(path, "rb") as f:
        data = f.read()
    return struct.unpack("<%df" % (len(data) // 4), data)


def compare_audio(work):
    played = read_floats(work + "/phrase.f32")
    heard = read_floats(work + "/output.f32")
    failures = []
    if len(heard) < len(played):
        failures.append("only %d of %d samples came back" % (len(heard), len(played)))
    count = min(len(heard), len(played))
    differing = [i for i in range(count) if heard[i] != played[i]]
    print("  audio: %d samples compared, %d differ" % (count, len(differing)))
    if differing:
        failures.append("audio differs from the input at %d samples, first at %d" % (len(differing), differing[0]))
    return failures


def main():
    work, rate, block = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    jack_dump = sys.argv[4] if len(sys.argv) > 4 else None
    failures = []

    events = []
    with open(work + "/events.tsv") as f:
        for line in f:
            position, status, data1, data2 = (int(v) for v in line.split("\t"))
            events.append((position, status, data1, data2))
    notes = [e for e in events if e[1] & 0xF0 in (0x80, 0x90)]
    for position, status, key, velocity in notes:
        kind = "on " if status & 0xF0 == 0x90 and velocity > 0 else "off"
        print("  note %s %3d at %8d (%.4f s)" % (kind, key, position, position / rate))

    # The keys in order: one group of note-ons per note of the phrase (a chord's keys in any
    # order), each at its true onset, no sooner than a frame before it and no later than the
    # note's latency plus one block after it.
    ons = [e for e in notes if e[1] & 0xF0 == 0x90 and e[3] > 0]
    at = 0
    frame = rate // 100
    for onset, _, _, keys in phrase.NOTES:
        group = ons[at:at + len(keys)]
        at += len(keys)
        if sorted(e[2] for e in group) != sorted(keys):
            failures.append("expected note-ons %s at %.2f s, got %s" % (keys, onset, [e[2] for e in group]))
            continue
        true = int(onset * rate)
        for position, _, key, _ in group:
            latest = true + phrase.latency_samples(key, rate) + block
            if not true - frame <= position <= latest:
                failures.append("key %d at %d: outside %d..%d" % (key, position, true - frame, latest))
    if at != len(ons):
        failures.append("%d note-ons beyond the phrase's: %s" % (len(ons) - at, [e[2] for e in ons[at:]]))

    # Every note-on followed by its note-off, before the next note-on of that key.
    sounding = {}
    for position, status, key, velocity in notes:
        if status & 0xF0 == 0x90 and velocity > 0:
            if key in sounding:
                failures.append("key %d started again at %d without a note-off" % (key, position))
            sounding[key] = position
        elif sounding.pop(key, None) is None:
            failures.append("note-off of key %d at %d without a note-on" % (key, position))
    for key, position in sounding.items():
        failures.append("key %d started at %d never ended" % (key, position))

    # The audio passes through unchanged. (Through JACK a cycle lost to an xrun leaves a gap
    # in what the listener kept, so only the dummy backend's runs compare it.)
    if jack_dump:
        print("  audio: not compared through JACK")
    else:
        failures += compare_audio(work)

    # With the JACK backend: the notes left Ardour on its JACK MIDI port.
    if jack_dump:
        keys = []
        with open(jack_dump) as f:
            for line in f:
                if ":" not in line:
                    continue
                fields = line.split(":", 1)[1].split()
                try:
                    status, key, velocity = (int(v, 16) for v in fields[:3])
                except ValueError:
                    continue
                if status & 0xF0 == 0x90 and velocity > 0:
                    keys.append(key)
        expected = [k for _, _, _, group in phrase.NOTES for k in group]
        print("  JACK port: note-ons %s" % keys)
        if sorted(keys) != sorted(expected):
            failures.append("JACK port got note-ons %s, expected %s" % (keys, expected))

    print("  %d MIDI events, %d notes on; %d failed checks" % (len(events), len(ons), len(failures)))
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
