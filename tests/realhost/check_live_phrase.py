"""Checks the notes an Ardour track received from the TAVI plug-in with the clean-up on:
    check_live_phrase.py WORK RATE LATENCY TRUTH.tsv MIN_F1
WORK holds the session script's ardour.log (its "TAVI LATENCY" line) and events.tsv. Ardour
must report LATENCY samples for the track; that latency is taken off every event, as Ardour's
compensation does. Then the note-ons must match the played notes of TRUTH.tsv (a header, then
onset seconds and key per line) with an onset F1 of at least MIN_F1 within 50 ms (same key,
each played note once), the matched notes must start within TOLERANCE of their played onsets
in the median, and every note-on must have its note-off. Prints what it found and one line per
failed check; exits 1 when a check failed."""

import re
import statistics
import sys

WITHIN = 0.050  # onset tolerance of a match, seconds
TOLERANCE = 0.015  # largest median onset error after compensation, seconds


def read_truth(path):
    with open(path) as f:
        next(f)
        rows = (line.split()[:2] for line in f if line.strip())
        return [(float(onset), int(key)) for onset, key in rows]


def match(notes, truth):
    """Onset errors of the notes matched to played notes: same key, within WITHIN, the closest
    unmatched played note first."""
    used, errors = set(), []
    for onset, key in sorted(notes):
        candidates = [(abs(onset - played), i) for i, (played, k) in enumerate(truth)
                      if k == key and i not in used and abs(onset - played) <= WITHIN]
        if candidates:
            _, best = min(candidates)
            used.add(best)
            errors.append(onset - truth[best][0])
    return errors


def main():
    work, rate, latency = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    truth, min_f1 = read_truth(sys.argv[4]), float(sys.argv[5])
    failures = []
    with open(work + "/ardour.log") as f:
        found = re.search(r"^TAVI LATENCY plugin=(-?\d+) route=(-?\d+)$", f.read(), re.M)
    route = int(found.group(2)) if found else None
    print("  latency: expected %d, Ardour reports %s for the track" % (latency, route))
    if route != latency:
        failures.append("Ardour's latency differs from the look-ahead's %d samples" % latency)
        route = latency

    ons, sounding = [], {}
    with open(work + "/events.tsv") as f:
        for line in f:
            position, status, key, velocity = (int(v) for v in line.split("\t"))
            seconds = (position - route) / rate
            if status & 0xF0 == 0x90 and velocity > 0:
                if key in sounding:
                    failures.append("key %d started again at %.3f s without a note-off"
                                    % (key, seconds))
                sounding[key] = seconds
                ons.append((seconds, key))
            elif status & 0xF0 in (0x80, 0x90) and sounding.pop(key, None) is None:
                failures.append("note-off of key %d at %.3f s without a note-on" % (key, seconds))
    for key, seconds in sorted(sounding.items()):
        failures.append("key %d started at %.3f s never ended" % (key, seconds))

    errors = match(ons, truth)
    f1 = 2 * len(errors) / (len(ons) + len(truth))
    median = statistics.median(errors) if errors else None
    print("  %d notes for %d played, %d within %d ms: onset F1 %.3f (at least %.2f); median "
          "onset error %s" % (len(ons), len(truth), len(errors), 1000 * WITHIN, f1, min_f1,
                              "%+.1f ms" % (1000 * median) if errors else "-"))
    if f1 < min_f1:
        failures.append("onset F1 %.3f is below %.2f" % (f1, min_f1))
    if median is None or abs(median) > TOLERANCE:
        failures.append("the notes do not land on the played onsets (median error beyond %d ms)"
                        % (1000 * TOLERANCE))

    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
