#!/usr/bin/python3
"""Note-onset accuracy of tavi convert beside its peers, on pieces of our own.

Writes the pieces of pieces.py as MIDI (piano, guitar, strings, winds, organ, bass and
voice-like sounds; mixed material, then pieces aimed at one weakness each), renders each with
the sound sources of sources.py (two General MIDI sound fonts, each dry and in a room with a
noise floor) into a cache folder, and transcribes the audio with each method:
  raw          `tavi convert --raw`, the plug-in's notes as they are
  cleanup      `tavi convert`, with its clean-up (and --options)
  basic-pitch  Spotify's basic-pitch in Node (install it with basic-pitch/install)
  aubionotes   Debian's aubio-tools, its defaults; aubio-early: with its constant delay removed
  live         the command of --live-command, which writes a MIDI file
A note is found when a transcribed note has its pitch and starts within 50 ms (and 100 ms) of
it (mir_eval's note matching, offsets ignored). Counts are pooled: per source and set; per group
of pieces over the sources run, where recall counts the group's focus notes; per register of
the played note (recall, and the median onset error, transcribed minus played, of the notes
found within 100 ms). CPU time is user + system of the processes a method ran; for the peers,
whose notes are cached, as measured when they ran.

The pieces form a tuning set and a test set fixed beforehand (see pieces.py): tune on the
tuning set, judge on the test set. This measures; it does not gate anything.

Run with Debian's Python (python3-mido, python3-mir-eval, python3-numpy), niced:
    nice /usr/bin/python3 bench/accuracy/accuracy.py [--tavi build/tavi] [--cache DIR]
        [--sources fluidr3,musescore,fluidr3-room,musescore-room] [--sets tuning,test]
        [--groups mixed,repeats,...] [--methods raw,cleanup,basic-pitch,aubionotes,...]
        [--options "--min-length 60"] [--live-command "CMD {input} {output}"] [--jobs 2]
        [--pieces] [--markdown] [--only N ...] [--check]
"""

import argparse
import os
import shutil
import sys
import wave
from concurrent.futures import ThreadPoolExecutor

import mir_eval
import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import methods as transcribers  # noqa: E402
import pieces as piece_list  # noqa: E402
import sources  # noqa: E402

METHODS = ["raw", "cleanup", "basic-pitch", "aubionotes", "aubio-early", "live"]
REGISTERS = [(24, 35), (36, 47), (48, 59), (60, 71), (72, 83), (84, 107)]
TOLERANCES = (0.05, 0.10)


def as_arrays(notes):
    if not notes:
        return numpy.zeros((0, 2)), numpy.zeros(0)
    spans = numpy.array([[note[0], max(note[1], note[0] + 1e-3)] for note in notes])
    pitches = numpy.array([mir_eval.util.midi_to_hz(note[2]) for note in notes])
    return spans, pitches


def register_of(key):
    return next((r for r in REGISTERS if r[0] <= key <= r[1]), None)


class Score:
    """Counts pooled over pieces; reference notes are (onset, offset, key, focus)."""

    def __init__(self):
        self.reference = 0
        self.estimated = 0
        self.found = {t: 0 for t in TOLERANCES}
        self.focus = 0
        self.focus_found = 0
        self.in_register = {r: 0 for r in REGISTERS}
        self.found_in_register = {r: 0 for r in REGISTERS}
        self.errors = {r: [] for r in REGISTERS}
        self.focus_errors = []
        self.cpu = 0.0
        self.seconds = 0.0

    def add(self, reference, estimate, cpu=0.0, seconds=0.0):
        ref_i, ref_p = as_arrays(reference)
        est_i, est_p = as_arrays(estimate)
        self.reference += len(reference)
        self.estimated += len(estimate)
        self.cpu += cpu
        self.seconds += seconds
        self.focus += sum(1 for note in reference if note[3])
        for note in reference:
            if register_of(note[2]):
                self.in_register[register_of(note[2])] += 1
        for tolerance in TOLERANCES:
            pairs = mir_eval.transcription.match_notes(
                ref_i, ref_p, est_i, est_p, onset_tolerance=tolerance, offset_ratio=None)
            self.found[tolerance] += len(pairs)
            for r, e in pairs:
                note = reference[r]
                if tolerance == min(TOLERANCES):
                    self.focus_found += note[3]
                    if register_of(note[2]):
                        self.found_in_register[register_of(note[2])] += 1
                else:
                    error = estimate[e][0] - note[0]
                    if register_of(note[2]):
                        self.errors[register_of(note[2])].append(error)
                    if note[3]:
                        self.focus_errors.append(error)

    def prf(self, tolerance):
        found = self.found[tolerance]
        precision = found / self.estimated if self.estimated else 0.0
        recall = found / self.reference if self.reference else 0.0
        f1 = 2 * precision * recall / (precision + recall) if precision + recall else 0.0
        return precision, recall, f1


def median_ms(errors):
    return f"{1000 * float(numpy.median(errors)):+.0f}" if errors else "-"


def wav_seconds(path):
    with wave.open(path) as reader:
        return reader.getnframes() / reader.getframerate()


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--tavi", default=os.path.join(root, "build", "tavi"))
    parser.add_argument("--cache", default=os.path.join(root, "build", "accuracy-cache"),
                        help="where the rendered pieces and the peers' notes are kept")
    parser.add_argument("--sources", default=",".join(sources.SOURCES))
    parser.add_argument("--sets", default="tuning,test")
    parser.add_argument("--groups", default=",".join(piece_list.GROUPS))
    parser.add_argument("--methods", default="raw,cleanup,basic-pitch,aubionotes,aubio-early")
    parser.add_argument("--options", default="", help="extra options for the clean-up run")
    parser.add_argument("--live-command", default="",
                        help="the live method's command: {input} audio, {output} MIDI file")
    parser.add_argument("--jobs", type=int, default=2, help="pieces transcribed at once")
    parser.add_argument("--only", type=int, nargs="*", help="piece numbers to run")
    parser.add_argument("--pieces", action="store_true", help="also print F1 per piece")
    parser.add_argument("--markdown", action="store_true", help="print tables as Markdown")
    parser.add_argument("--check", action="store_true",
                        help="exit 1 unless the clean-up's F1 beats --raw's at 50 and 100 ms")
    args = parser.parse_args()
    for option, known in (("sources", sources.SOURCES), ("sets", ["tuning", "test"]),
                          ("groups", piece_list.GROUPS), ("methods", METHODS)):
        chosen = getattr(args, option).split(",")
        unknown = [name for name in chosen if name not in known]
        if unknown:
            sys.exit(f"accuracy: unknown {option} {','.join(unknown)} (known: {','.join(known)})")
        setattr(args, option, chosen)
    return args


def check_tools(args):
    """Exits with what to install when a tool the chosen run needs is missing."""
    needs = [("fluidsynth", "fluidsynth"), ("sox", "sox")]
    if {"raw", "cleanup"} & set(args.methods) and not os.path.exists(args.tavi):
        sys.exit(f"accuracy: {args.tavi} is missing: build tavi first")
    if any(m.startswith("aubio") for m in args.methods):
        needs.append(("aubionotes", "aubio-tools"))
    if "basic-pitch" in args.methods:
        needs.append(("node", "nodejs"))
        if not os.path.isdir(os.path.join(transcribers.BASIC_PITCH, "node_modules")):
            sys.exit("accuracy: basic-pitch is missing: run bench/accuracy/basic-pitch/install")
    if "live" in args.methods and not args.live_command:
        sys.exit("accuracy: the live method needs --live-command")
    for program, package in needs:
        if not shutil.which(program):
            sys.exit(f"accuracy: {program} is missing (Debian {package})")
    for source in args.sources:
        path, package = sources.sound_font(source)
        if not os.path.exists(path):
            sys.exit(f"accuracy: {path} is missing (Debian {package})")


def main():
    args = arguments()
    check_tools(args)
    runs = {"raw": lambda a: transcribers.tavi(args.tavi, a, ["--raw"]),
            "cleanup": lambda a: transcribers.tavi(args.tavi, a, args.options.split()),
            "basic-pitch": transcribers.basic_pitch,
            "aubionotes": transcribers.aubionotes,
            "aubio-early": transcribers.aubio_early,
            "live": lambda a: transcribers.live(args.live_command, a)}
    chosen = [(index, piece) for index, piece in enumerate(piece_list.pieces())
              if piece[1] in args.sets and piece[2] in args.groups
              and (not args.only or index in args.only)]

    def transcribe(entry):
        index, (name, which, group, program, events) = entry
        midi, reference = sources.midi_bytes(program, events)
        rows = []
        for source in args.sources:
            audio = sources.render(args.cache, source, index, midi)
            seconds = wav_seconds(audio)
            for method in args.methods:
                notes, cpu = runs[method](audio)
                rows.append((index, name, which, group, source, method, reference, notes, cpu,
                             seconds))
        print(f"accuracy: piece {index} ({name}) done", file=sys.stderr)
        return rows

    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        rows = [row for piece_rows in pool.map(transcribe, chosen) for row in piece_rows]

    scores = {}

    def score(*key):
        return scores.setdefault(key, Score())

    pooled = len(args.sources) > 1
    for index, name, which, group, source, method, reference, notes, cpu, seconds in rows:
        score(source, which, method).add(reference, notes, cpu, seconds)
        if pooled:
            score("all", which, method).add(reference, notes, cpu, seconds)
        score(which, group, method).add(reference, notes, cpu, seconds)
    report(args, rows, scores, (["all"] if pooled else []) + args.sources)

    if args.check:
        for source in args.sources:
            for s in args.sets:
                raw, clean = scores[(source, s, "raw")], scores[(source, s, "cleanup")]
                for tolerance in TOLERANCES:
                    if clean.prf(tolerance)[2] <= raw.prf(tolerance)[2]:
                        sys.exit(f"accuracy: the clean-up does not beat --raw on the {s} pieces "
                                 f"of {source} within {1000 * tolerance:.0f} ms")


def print_table(header, lines, markdown):
    """A table, as Markdown or in aligned columns: the first three left, the others right."""
    if markdown:
        print("| " + " | ".join(header) + " |")
        print("|" + "".join("---|" if i < 3 else "---:|" for i in range(len(header))))
        for cells in lines:
            print("| " + " | ".join(cells) + " |")
    else:
        widths = [max(len(str(c)) for c in column) for column in zip(header, *lines)]
        for cells in [header] + lines:
            print("  ".join(str(c).ljust(w) if i < 3 else str(c).rjust(w)
                            for i, (c, w) in enumerate(zip(cells, widths))))
    print()


def report(args, rows, scores, source_rows):
    def table(header, lines):
        print_table(header, lines, args.markdown)

    if args.pieces:
        lines = []
        for i in range(0, len(rows), len(args.methods)):
            index, name, which, group, source = rows[i][:5]
            cells = []
            for row in rows[i:i + len(args.methods)]:
                single = Score()
                single.add(row[6], row[7])
                cells.append(f"{single.prf(0.05)[2]:.3f}")
            lines.append([f"{index} {name}", which, source, str(len(rows[i][6]))] + cells)
        table(["piece", "set", "source", "notes"] + [f"{m} F1@50" for m in args.methods], lines)

    print("Per source and set: onsets within 50 ms (P, R, F1) and 100 ms (F1); median onset "
          "error in ms; CPU time of the method's processes:")
    lines = []
    for source in source_rows:
        for s in args.sets:
            peer = scores.get((source, s, "basic-pitch"))
            for m in args.methods:
                sc = scores[(source, s, m)]
                p50, r50, f50 = sc.prf(0.05)
                errors = [e for r in REGISTERS for e in sc.errors[r]]
                faster = f"{peer.cpu / sc.cpu:.0f}x" if peer and sc.cpu else "-"
                lines.append([source, s, m, str(sc.reference), str(sc.estimated), f"{p50:.3f}",
                              f"{r50:.3f}", f"{f50:.3f}", f"{sc.prf(0.10)[2]:.3f}",
                              median_ms(errors), f"{sc.cpu:.1f}",
                              f"{sc.seconds / sc.cpu:.0f}" if sc.cpu else "-", faster])
    table(["source", "set", "method", "notes", "transcribed", "P@50", "R@50", "F1@50", "F1@100",
           "onset ms", "CPU s", "x real time", "speed vs basic-pitch"], lines)

    print("Per group, over the sources above: recall of the group's focus notes within 50 ms, "
          "P and F1 of all notes of its pieces, median onset error of its focus notes:")
    lines = []
    for s in args.sets:
        for g in args.groups:
            for m in args.methods:
                sc = scores.get((s, g, m))
                if sc:
                    p50, _, f50 = sc.prf(0.05)
                    lines.append([s, g, m, str(sc.focus), f"{sc.focus_found / sc.focus:.3f}",
                                  f"{p50:.3f}", f"{f50:.3f}", f"{sc.prf(0.10)[2]:.3f}",
                                  median_ms(sc.focus_errors)])
    table(["set", "group", "method", "focus notes", "R@50", "P@50", "F1@50", "F1@100",
           "onset ms"], lines)

    print("Per register of the played note: recall within 50 ms, median onset error in ms "
          "(in brackets the notes played):")
    lines = []
    for source in source_rows:
        for s in args.sets:
            for m in args.methods:
                sc = scores[(source, s, m)]
                cells = []
                for r in REGISTERS:
                    played = sc.in_register[r]
                    cells.append(f"{sc.found_in_register[r] / played:.2f} "
                                 f"{median_ms(sc.errors[r])} ({played})" if played else "-")
                lines.append([source, s, m] + cells)
    table(["source", "set", "method"] + [f"{lo}-{hi}" for lo, hi in REGISTERS], lines)


if __name__ == "__main__":
    main()
