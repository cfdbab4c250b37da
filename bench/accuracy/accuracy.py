#!/usr/bin/python3
"""Note-onset accuracy of tavi convert on pieces of our own, beside aubionotes.

Writes the pieces of pieces.py as MIDI files (piano, guitar, strings, winds, organ, bass and
voice-like sounds; lines, intervals, chords, fast repeats, the wide register, soft and loud),
renders each once with FluidSynth and the FluidR3 General MIDI sound font into a cache
folder, and transcribes the audio three ways: `tavi convert --raw` (the plug-in's notes as
they are), `tavi convert` (with its clean-up) and Debian's `aubionotes` (also with its
constant delay removed: "aubio-early"). A note is found when
a transcribed note has the same pitch and starts within 50 ms (and 100 ms) of it (mir_eval's
note matching, offsets ignored). Counts are pooled over each set: precision, recall and F1,
and the median onset error (transcribed minus played) per register of the played note.

The pieces form a tuning set and a test set fixed beforehand (see pieces.py): tune on the
tuning set, judge on the test set. This measures; it does not gate anything.

Run with Debian's Python (python3-mido, python3-mir-eval, python3-numpy), niced:
    nice /usr/bin/python3 bench/accuracy/accuracy.py [--tavi build/tavi] [--cache DIR]
        [--sets tuning,test] [--methods raw,cleanup,aubionotes] [--options "--min-length 60"]
        [--pieces] [--markdown] [--only N ...] [--check]
"""

import argparse
import os
import shutil
import subprocess
import sys
from io import BytesIO

import mido
import mir_eval
import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pieces as piece_list  # noqa: E402

SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
RATE = 44100
TICKS = 480
TEMPO = 500000  # 120 beats per minute: one beat is 0.5 s
REGISTERS = [(24, 35), (36, 47), (48, 59), (60, 71), (72, 83), (84, 107)]
TOLERANCES = (0.05, 0.10)
# aubionotes reports its onsets this much late on every register (the median on the tuning
# pieces); "aubio-early" removes it, for a comparison that does not hinge on that delay.
AUBIO_DELAY = 0.057


def midi_bytes(program, events):
    """The events as a one-track MIDI file (bytes) and the reference notes in seconds."""
    seconds = TEMPO / 1e6
    messages = [(0, 0, mido.Message("program_change", program=program, channel=0))]
    reference = []
    for beat, beats, keys, velocity in events:
        on, off = round(beat * TICKS), round((beat + beats) * TICKS)
        for key in keys:
            # At equal times note-offs go first, so a repeated key is never cut.
            messages.append((on, 1, mido.Message("note_on", note=key, velocity=velocity)))
            messages.append((off, 0, mido.Message("note_off", note=key, velocity=0)))
            reference.append((beat * seconds, (beat + beats) * seconds, key))
    messages.sort(key=lambda m: (m[0], m[1]))
    track = mido.MidiTrack([mido.MetaMessage("set_tempo", tempo=TEMPO, time=0)])
    now = 0
    for tick, _, message in messages:
        track.append(message.copy(time=tick - now))
        now = tick
    track.append(mido.MetaMessage("end_of_track", time=TICKS * 4))
    midi = mido.MidiFile(ticks_per_beat=TICKS)
    midi.tracks.append(track)
    buffer = BytesIO()
    midi.save(file=buffer)
    return buffer.getvalue(), reference


def render(cache, index, program, events):
    """Renders the piece into the cache unless the same MIDI was rendered before."""
    data, reference = midi_bytes(program, events)
    source = os.path.join(cache, f"piece{index:02d}.mid")
    audio = os.path.join(cache, f"piece{index:02d}.wav")
    same = os.path.exists(source) and os.path.exists(audio) and open(source, "rb").read() == data
    if not same:
        with open(source, "wb") as out:
            out.write(data)
        subprocess.run(["nice", "fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "0.6",
                        "-r", str(RATE), "-F", audio + ".part", SOUND_FONT, source],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.replace(audio + ".part", audio)
        stale = audio + ".aubionotes"
        if os.path.exists(stale):
            os.remove(stale)
    return audio, reference


def tavi_notes(tavi, audio, options):
    out = subprocess.run(["nice", tavi, "convert", audio, "--csv"] + options, check=True,
                         capture_output=True, text=True).stdout
    notes = []
    for row in out.splitlines()[1:]:
        onset, offset, key = row.split(",")[:3]
        notes.append((float(onset), float(offset), int(key)))
    return notes


def aubio_notes(audio):
    """aubionotes' notes (its defaults), cached beside the audio."""
    cached = audio + ".aubionotes"
    if not os.path.exists(cached):
        out = subprocess.run(["nice", "aubionotes", "-i", audio], check=True,
                             capture_output=True, text=True).stdout
        with open(cached, "w") as f:
            f.write(out)
    notes = []
    for row in open(cached).read().splitlines():
        fields = row.split()
        if len(fields) == 3:
            key, onset, offset = (float(x) for x in fields)
            notes.append((onset, offset, int(round(key))))
    return notes


def as_arrays(notes):
    if not notes:
        return numpy.zeros((0, 2)), numpy.zeros(0)
    spans = numpy.array([[on, max(off, on + 1e-3)] for on, off, _ in notes])
    pitches = numpy.array([mir_eval.util.midi_to_hz(key) for _, _, key in notes])
    return spans, pitches


class Score:
    """Counts pooled over pieces."""

    def __init__(self):
        self.reference = 0
        self.estimated = 0
        self.found = {t: 0 for t in TOLERANCES}
        self.errors = {r: [] for r in REGISTERS}

    def add(self, reference, estimate):
        ref_i, ref_p = as_arrays(reference)
        est_i, est_p = as_arrays(estimate)
        self.reference += len(reference)
        self.estimated += len(estimate)
        for tolerance in TOLERANCES:
            pairs = mir_eval.transcription.match_notes(
                ref_i, ref_p, est_i, est_p, onset_tolerance=tolerance, offset_ratio=None)
            self.found[tolerance] += len(pairs)
            if tolerance == max(TOLERANCES):
                for r, e in pairs:
                    key = reference[r][2]
                    for register in REGISTERS:
                        if register[0] <= key <= register[1]:
                            self.errors[register].append(estimate[e][0] - reference[r][0])

    def prf(self, tolerance):
        found = self.found[tolerance]
        precision = found / self.estimated if self.estimated else 0.0
        recall = found / self.reference if self.reference else 0.0
        f1 = 2 * precision * recall / (precision + recall) if precision + recall else 0.0
        return precision, recall, f1

    def median_ms(self, register):
        errors = self.errors[register]
        return (1000 * float(numpy.median(errors)), len(errors)) if errors else (None, 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--tavi", default=os.path.join(root, "build", "tavi"))
    parser.add_argument("--cache", default=os.path.join(root, "build", "accuracy-cache"),
                        help="where the rendered pieces are kept between runs")
    parser.add_argument("--sets", default="tuning,test")
    parser.add_argument("--methods", default="raw,cleanup,aubionotes,aubio-early")
    parser.add_argument("--options", default="", help="extra options for the clean-up run")
    parser.add_argument("--only", type=int, nargs="*", help="piece numbers to run")
    parser.add_argument("--pieces", action="store_true", help="also print F1 per piece")
    parser.add_argument("--markdown", action="store_true", help="print tables as Markdown")
    parser.add_argument("--check", action="store_true",
                        help="exit 1 unless the clean-up's F1 beats --raw's at 50 and 100 ms")
    args = parser.parse_args()
    for need, what in ((args.tavi, "tavi (build first)"), (SOUND_FONT, "fluid-soundfont-gm")):
        if not os.path.exists(need):
            sys.exit(f"accuracy: {need} is missing: {what}")
    sets = args.sets.split(",")
    methods = args.methods.split(",")
    needed = ["fluidsynth"] + (["aubionotes"] if any(m.startswith("aubio") for m in methods) else [])
    for program in needed:
        if not shutil.which(program):
            sys.exit(f"accuracy: {program} is missing (fluidsynth, aubio-tools)")
    os.makedirs(args.cache, exist_ok=True)
    runs = {"raw": lambda a: tavi_notes(args.tavi, a, ["--raw"]),
            "cleanup": lambda a: tavi_notes(args.tavi, a, args.options.split()),
            "aubionotes": aubio_notes,
            "aubio-early": lambda a: [(on - AUBIO_DELAY, off, key) for on, off, key in aubio_notes(a)]}
    scores = {(s, m): Score() for s in sets for m in methods}
    per_piece = []
    for index, (name, which, program, events) in enumerate(piece_list.pieces()):
        if which not in sets or (args.only and index not in args.only):
            continue
        audio, reference = render(args.cache, index, program, events)
        row = [index, name, which, len(reference)]
        for method in methods:
            estimate = runs[method](audio)
            scores[(which, method)].add(reference, estimate)
            single = Score()
            single.add(reference, estimate)
            row.append(single.prf(0.05)[2])
        per_piece.append(row)

    if args.pieces:
        print(f"{'#':>2} {'piece':<26} {'set':<6} {'notes':>5} "
              + " ".join(f"{m + ' F1':>14}" for m in methods))
        for index, name, which, count, *f1 in per_piece:
            print(f"{index:>2} {name:<26} {which:<6} {count:>5} "
                  + " ".join(f"{f:>14.3f}" for f in f1))
        print()

    def line(cells):
        if args.markdown:
            return "| " + " | ".join(cells) + " |"
        return "  ".join(cells)

    print(line(["set", "method", "notes", "found", "P@50", "R@50", "F1@50", "P@100", "R@100",
                "F1@100"]))
    if args.markdown:
        print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for s in sets:
        for m in methods:
            score = scores[(s, m)]
            p50, r50, f50 = score.prf(0.05)
            p100, r100, f100 = score.prf(0.10)
            print(line([f"{s:<6}", f"{m:<10}", f"{score.reference:>5}", f"{score.estimated:>5}",
                        f"{p50:.3f}", f"{r50:.3f}", f"{f50:.3f}", f"{p100:.3f}", f"{r100:.3f}",
                        f"{f100:.3f}"]))
    print()
    print("Median onset error in ms (transcribed minus played, notes found within 100 ms):")
    print(line(["set", "method"] + [f"{lo}-{hi}" for lo, hi in REGISTERS]))
    if args.markdown:
        print("|---|---|" + "---:|" * len(REGISTERS))
    for s in sets:
        for m in methods:
            cells = []
            for register in REGISTERS:
                median, count = scores[(s, m)].median_ms(register)
                cells.append("-" if median is None else f"{median:+.0f} ({count})")
            print(line([f"{s:<6}", f"{m:<10}"] + cells))

    if args.check:
        for s in sets:
            raw, clean = scores[(s, "raw")], scores[(s, "cleanup")]
            for tolerance in TOLERANCES:
                if clean.prf(tolerance)[2] <= raw.prf(tolerance)[2]:
                    sys.exit(f"accuracy: the clean-up does not beat --raw on the {s} pieces "
                             f"within {1000 * tolerance:.0f} ms")


if __name__ == "__main__":
    main()
