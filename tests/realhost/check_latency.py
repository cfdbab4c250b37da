"""Checks the plug-in's latency as Ardour saw it:
    check_latency.py WORK LATENCY
WORK holds the session script's ardour.log (its "TAVI LATENCY" line), output.f32 and the
phrase.f32 it played. Ardour must report LATENCY samples for the plug-in and for the track, and
the audio after the plug-in must be the phrase delayed by exactly LATENCY samples. Prints what
it found and one line per failed check; exits 1 when a check failed."""

import re
import struct
import sys


def read_floats(path):
    with open(path, "rb") as f:
        data = f.read()
    return struct.unpack("<%df" % (len(data) // 4), data)


def main():
    work, latency = sys.argv[1], int(sys.argv[2])
    failures = []
    with open(work + "/ardour.log") as f:
        found = re.search(r"^TAVI LATENCY plugin=(-?\d+) route=(-?\d+)$", f.read(), re.M)
    if not found:
        failures.append("Ardour's latency was not reported")
    else:
        plugin, route = int(found.group(1)), int(found.group(2))
        print("  latency: expected %d, Ardour reports %d for the plug-in, %d for the track"
              % (latency, plugin, route))
        if plugin != latency or route != latency:
            failures.append("Ardour's latency differs from the look-ahead's %d samples" % latency)

    played = read_floats(work + "/phrase.f32")
    heard = read_floats(work + "/output.f32")
    count = len(played)
    if len(heard) < count + latency:
        failures.append("only %d of %d samples came back" % (len(heard), count + latency))
        count = max(0, len(heard) - latency)
    early = [i for i in range(min(latency, len(heard))) if heard[i] != 0.0]
    differing = [i for i in range(count) if heard[i + latency] != played[i]]
    print("  audio: %d samples compared %d later, %d differ, %d before them not silent"
          % (count, latency, len(differing), len(early)))
    if differing:
        failures.append("the delayed audio differs at %d samples, first at %d" % (len(differing), differing[0]))
    if early:
        failures.append("sound before the latency had passed, first at %d" % early[0])

    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
