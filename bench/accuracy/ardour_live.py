#!/usr/bin/python3
"""Live onset accuracy of the plug-in in Ardour 7, beside `tavi convert --live` on the same audio.

Plays rendered pieces of accuracy.py (same cache, same reference notes) through the built VST 2
plug-in in Ardour, headless on its None (Dummy) backend, with realhost.sh, at each rate/block
pair and in three modes: the clean-up at its default look-ahead, the clean-up at look-ahead 0,
and the clean-up off (the detector's notes, for reference). The same audio, as Ardour played it
(realhost.sh's input.f32, resampled to the session rate), also goes through
`tavi convert --live` with the same block size and mode.

Latency: realhost.sh's player and tap work by timeline sample, outside Ardour's disk reader, so
the host's latency compensation does not shift what the tap keeps: the plug-in's output arrives
there its latency late. This takes that latency off every event, as Ardour's alignment does for
a track playing a region (its disk reader reads that much ahead). The latency is the delay of the
pass-through audio in the same run, which must equal, bit for bit, the look-ahead's latency the
plug-in reports (the number tests/realhost/ardour_latency.sh checks Ardour reads).

Prints per rate/block and mode, pooled over the pieces: the notes played and received, P, R and
F1 within 50 ms, F1 within 100 ms, the median onset error (ms, of the notes found within 100 ms),
for Ardour and for tavi convert --live, and how many of Ardour's notes convert also sent (same
key, onset within one 10 ms frame).

    nice /usr/bin/python3 bench/accuracy/ardour_live.py [--only 1 9 ...] [--source fluidr3]
        [--settings 44100/512,48000/1024] [--speed "5x Speed"] [--markdown]
"""

import argparse
import os
import shlex
import subprocess
import sys
import tempfile

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import accuracy  # noqa: E402
import methods  # noqa: E402
import pieces as piece_list  # noqa: E402
import sources  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# Piano chords, keys struck again, a tune on a held bass: short pieces, as every one takes
# six runs of Ardour.
PIECES = [9, 53, 61]
# The plug-in's parameter numbers (VST 2 host values): Clean-up, Look-ahead (share of 250 ms).
CLEANUP, LOOK_AHEAD = 95, 96
DEFAULT_LOOK_AHEAD_MS = 250
FRAME_S = 0.010
# (name, host settings, tavi convert options, look-ahead in ms; None: no latency)
MODES = [
    ("look-ahead 250 ms", f"{CLEANUP}=1", [], DEFAULT_LOOK_AHEAD_MS),
    ("look-ahead 0", f"{CLEANUP}=1,{LOOK_AHEAD}=0", ["--look-ahead", "0"], 0),
    ("clean-up off", f"{CLEANUP}=0", ["--raw"], None),
]


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tavi", default=os.path.join(ROOT, "build", "tavi"))
    parser.add_argument("--plugin", default=os.path.join(
        ROOT, "build", "TAVI.vst", "Contents", "x86_64-linux", "TAVI.so"))
    parser.add_argument("--realhost", default=os.path.join(
        os.path.dirname(ROOT), "shared", "realhost", "realhost.sh"))
    parser.add_argument("--cache", default=os.path.join(ROOT, "build", "accuracy-cache"))
    parser.add_argument("--source", default="fluidr3", choices=sources.SOURCES)
    parser.add_argument("--only", type=int, nargs="*", default=PIECES, help="piece numbers")
    parser.add_argument("--settings", default="44100/512,48000/1024", help="rate/block,...")
    parser.add_argument("--speed", default="5x Speed", help="the dummy backend's speed")
    parser.add_argument("--keep", help="keep Ardour's runs in this new folder")
    parser.add_argument("--markdown", action="store_true", help="print the table as Markdown")
    args = parser.parse_args()
    args.settings = [tuple(int(v) for v in pair.split("/")) for pair in args.settings.split(",")]
    for path in (args.tavi, args.plugin, args.realhost):
        if not os.path.exists(path):
            sys.exit(f"ardour_live: {path} is missing")
    return args


def latency_samples(look_ahead_ms, rate):
    """The latency a look-ahead asks for: whole 10 ms frames of rate / 100 samples."""
    return 0 if look_ahead_ms is None else look_ahead_ms // 10 * (rate // 100)


def audio_delay(played, heard):
    """The delay of the pass-through audio: `heard` is `played` that many samples later, bit for
    bit; None when it is not."""
    first = numpy.flatnonzero(played)
    later = numpy.flatnonzero(heard)
    if not len(first) or not len(later):
        return None
    delay = int(later[0] - first[0])
    count = min(len(played), len(heard) - delay)
    if delay < 0 or count < len(played) // 2 \
            or numpy.any(heard[delay:delay + count] != played[:count]):
        return None
    return delay


def tap_notes(path, rate, latency):
    """The notes of realhost.sh's midi.tsv as (onset s, offset s, key), the latency taken off."""
    notes, sounding, last = [], {}, 0
    with open(path) as table:
        next(table)
        for line in table:
            sample, _, _, status, key, velocity = line.split("\t")[:6]
            sample, status = int(sample) - latency, int(status, 16)
            key, velocity = int(key), int(velocity)
            last = max(last, sample)
            if status & 0xF0 not in (0x80, 0x90):
                continue
            start = sounding.pop(key, None)
            if start is not None:
                notes.append((start / rate, sample / rate, key))
            if status & 0xF0 == 0x90 and velocity > 0:
                sounding[key] = sample
    notes += [(start / rate, last / rate, key) for key, start in sounding.items()]
    return sorted(notes)


def ardour(args, audio, rate, block, settings, work):
    """Plays the audio through the plug-in in Ardour; answers realhost.sh's input as Ardour
    played it and the delay of the pass-through audio."""
    command = ["nice", args.realhost, "--input", audio, "--rate", str(rate), "--block", str(block),
               "--speed", args.speed, "--set", settings, "--out", work, args.plugin]
    run = subprocess.run(command, capture_output=True, text=True)
    if run.returncode:
        sys.exit(f"ardour_live: {shlex.join(command)} failed:\n"
                 f"{run.stdout[-3000:]}{run.stderr[-2000:]}")
    played = numpy.fromfile(os.path.join(work, "input.f32"), "<f4")
    heard = numpy.fromfile(os.path.join(work, "output.f32"), "<f4")
    return played, audio_delay(played, heard)


def convert(args, played, rate, block, options, folder):
    """tavi convert --live on the audio Ardour played, as a WAV file at the session rate."""
    raw, wav = os.path.join(folder, "played.f32"), os.path.join(folder, "played.wav")
    played.tofile(raw)
    subprocess.run(["sox", "-t", "raw", "-e", "floating-point", "-b", "32", "-c", "1", "-r",
                    str(rate), raw, "-e", "floating-point", wav], check=True)
    notes, _ = methods.tavi(args.tavi, wav, ["--live", "--block", str(block), "--plugin",
                                             args.plugin] + options)
    return notes


def shared(first, second):
    """How many notes of `first` have a note of `second` with their key within one frame."""
    left = list(second)
    count = 0
    for onset, _, key in first:
        match = next((n for n in left if n[2] == key and abs(n[0] - onset) <= FRAME_S), None)
        if match:
            left.remove(match)
            count += 1
    return count


def main():
    args = arguments()
    chosen = [(index, piece) for index, piece in enumerate(piece_list.pieces())
              if index in args.only]
    scores, agree = {}, {}
    keep = args.keep or tempfile.mkdtemp(prefix="ardour_live.")
    os.makedirs(keep, exist_ok=True)
    for index, (name, _, _, program, events) in chosen:
        midi, reference = sources.midi_bytes(program, events)
        audio = sources.render(args.cache, args.source, index, midi)
        for rate, block in args.settings:
            for mode, settings, options, look_ahead in MODES:
                folder = f"piece{index:02d}-{rate}-{block}-{mode.replace(' ', '')}"
                work = os.path.join(keep, folder)
                played, delay = ardour(args, audio, rate, block, settings, work)
                expected = latency_samples(look_ahead, rate)
                if delay != expected:
                    sys.exit(f"ardour_live: {work}: the audio came out {delay} samples late, "
                             f"not the {expected} of the look-ahead")
                heard = tap_notes(os.path.join(work, "midi.tsv"), rate, delay)
                converted = convert(args, played, rate, block, options, work)
                for who, notes in (("Ardour", heard), ("convert --live", converted)):
                    score = scores.setdefault((rate, block, mode, who), accuracy.Score())
                    score.add(reference, notes)
                counts = agree.setdefault((rate, block, mode), [0, 0])
                counts[0] += shared(heard, converted)
                counts[1] += len(heard)
                print(f"ardour_live: piece {index} ({name}) {rate}/{block} {mode}: "
                      f"{len(heard)} notes in Ardour, {len(converted)} from convert --live",
                      file=sys.stderr)
    report(args, scores, agree)
    if not args.keep:
        subprocess.run(["rm", "-rf", keep], check=True)


def report(args, scores, agree):
    header = ["rate/block", "mode", "host", "played", "notes", "P@50", "R@50", "F1@50", "F1@100",
              "onset ms", "same as Ardour"]
    lines = []
    for (rate, block, mode, who), sc in scores.items():
        p50, r50, f50 = sc.prf(0.05)
        errors = [e for r in accuracy.REGISTERS for e in sc.errors[r]]
        same, total = agree[(rate, block, mode)]
        lines.append([f"{rate}/{block}", mode, who, str(sc.reference), str(sc.estimated),
                      f"{p50:.3f}", f"{r50:.3f}", f"{f50:.3f}", f"{sc.prf(0.10)[2]:.3f}",
                      accuracy.median_ms(errors),
                      f"{same}/{total}" if who != "Ardour" else ""])
    print(f"Pieces {' '.join(str(i) for i in args.only)} of {args.source}, through the plug-in "
          f"in Ardour ({args.speed}) and tavi convert --live; onsets within 50 ms (P, R, F1) and "
          "100 ms (F1), median onset error; Ardour's notes that convert also sent (same key, "
          "within 10 ms):")
    accuracy.print_table(header, lines, args.markdown)


if __name__ == "__main__":
    main()
