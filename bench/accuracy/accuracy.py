#!/usr/bin/python3
"""Accuracy of tavi convert on pieces of our own.

Writes a few short MIDI pieces (a monophonic melody on three instruments, intervals, chords),
renders each to audio with FluidSynth and the FluidR3 General MIDI sound font, converts the
audio back to MIDI with `tavi convert`, and scores the note onsets against the source: a note
counts as found when an estimated note has the same pitch and starts within 50 ms of it
(mir_eval's transcription metrics, offsets ignored). Prints precision, recall and F1 per
piece. This measures; it does not gate anything.

Run with Debian's Python (python3-mido, python3-mir-eval, python3-numpy):
    /usr/bin/python3 bench/accuracy/accuracy.py [--tavi build/tavi] [--keep DIR]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

import mido
import mir_eval
import numpy

SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
RATE = 44100
TICKS = 480
TEMPO = 500000  # 120 beats per minute: one beat is 0.5 s
LEAD_IN = 1.0   # beats of silence before the first note


def melody():
    """A C major tune of quarters and eighths, one note at a time: (beat, beats, [keys])."""
    tune = [(60, 1), (62, 1), (64, 1), (65, 1), (67, 2), (64, 1), (60, 1),
            (69, 0.5), (67, 0.5), (65, 0.5), (64, 0.5), (62, 1), (55, 1),
            (60, 1), (64, 1), (67, 1), (72, 2), (71, 1), (69, 1), (67, 2)]
    events, beat = [], LEAD_IN
    for key, beats in tune:
        events.append((beat, beats * 0.9, [key]))
        beat += beats
    return events


def intervals():
    """Two notes at once: thirds, fourths, fifths, sixths and octaves over several roots."""
    pairs = [(48, 52), (50, 55), (52, 59), (53, 62), (55, 67), (57, 60),
             (59, 64), (60, 67), (62, 71), (64, 76), (65, 69), (67, 72)]
    return [(LEAD_IN + 1.5 * i, 1.2, list(p)) for i, p in enumerate(pairs)]


def chords():
    """Triads and seventh chords in close position."""
    shapes = [(48, 52, 55), (53, 57, 60), (55, 59, 62), (57, 60, 64),
              (50, 53, 57), (55, 59, 62, 65), (48, 52, 55, 60), (52, 55, 59)]
    return [(LEAD_IN + 2.0 * i, 1.7, list(c)) for i, c in enumerate(shapes)]


PIECES = [
    ("melody, piano", 0, melody),
    ("melody, flute", 73, melody),
    ("melody, violin", 40, melody),
    ("intervals, piano", 0, intervals),
    ("chords, piano", 0, chords),
    ("chords, organ", 19, chords),
]


def write_midi(path, program, events):
    """Writes the events as a one-track MIDI file; answers the reference notes in seconds."""
    seconds = TEMPO / 1e6
    messages = [(0, mido.Message("program_change", program=program, channel=0))]
    reference = []
    for beat, beats, keys in events:
        on, off = round(beat * TICKS), round((beat + beats) * TICKS)
        for key in keys:
            messages.append((on, mido.Message("note_on", note=key, velocity=90, channel=0)))
            messages.append((off, mido.Message("note_off", note=key, velocity=0, channel=0)))
            reference.append((beat * seconds, (beat + beats) * seconds, key))
    # At equal times note-offs go first, so a repeated key is never cut.
    messages.sort(key=lambda m: (m[0], m[1].type != "note_off"))
    track = mido.MidiTrack([mido.MetaMessage("set_tempo", tempo=TEMPO, time=0)])
    now = 0
    for tick, message in messages:
        track.append(message.copy(time=tick - now))
        now = tick
    track.append(mido.MetaMessage("end_of_track", time=TICKS * 4))
    midi = mido.MidiFile(ticks_per_beat=TICKS)
    midi.tracks.append(track)
    midi.save(path)
    return reference


def read_notes(path):
    """The notes of a MIDI file as (onset s, offset s, key), tempo map applied."""
    notes, sounding, now = [], {}, 0.0
    for message in mido.MidiFile(path):
        now += message.time
        if message.type == "note_on" and message.velocity > 0:
            sounding[(message.channel, message.note)] = now
        elif message.type in ("note_on", "note_off"):
            start = sounding.pop((message.channel, message.note), None)
            if start is not None:
                notes.append((start, now, message.note))
    return notes


def as_arrays(notes):
    if not notes:
        return numpy.zeros((0, 2)), numpy.zeros(0)
    intervals_ = numpy.array([[on, max(off, on + 1e-3)] for on, off, _ in notes])
    pitches = numpy.array([mir_eval.util.midi_to_hz(key) for _, _, key in notes])
    return intervals_, pitches


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--tavi", default=os.path.join(root, "build", "tavi"))
    parser.add_argument("--keep", help="keep the MIDI and audio files in this folder")
    args = parser.parse_args()
    for need, what in ((args.tavi, "tavi (build first)"), (SOUND_FONT, "fluid-soundfont-gm")):
        if not os.path.exists(need):
            sys.exit(f"accuracy: {need} is missing: {what}")
    if not shutil.which("fluidsynth"):
        sys.exit("accuracy: fluidsynth is missing")

    folder = args.keep or tempfile.mkdtemp(prefix="tavi-accuracy-")
    os.makedirs(folder, exist_ok=True)
    rows = []
    try:
        for index, (name, program, make) in enumerate(PIECES):
            source = os.path.join(folder, f"piece{index}.mid")
            audio = os.path.join(folder, f"piece{index}.wav")
            result = os.path.join(folder, f"piece{index}-tavi.mid")
            reference = write_midi(source, program, make())
            subprocess.run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "0.6",
                            "-r", str(RATE), "-F", audio, SOUND_FONT, source],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run([args.tavi, "convert", audio, "-o", result], check=True,
                           stdout=subprocess.DEVNULL)
            estimate = read_notes(result)
            ref_i, ref_p = as_arrays(reference)
            est_i, est_p = as_arrays(estimate)
            precision, recall, f1, _ = mir_eval.transcription.precision_recall_f1_overlap(
                ref_i, ref_p, est_i, est_p, onset_tolerance=0.05, offset_ratio=None)
            rows.append((name, len(reference), len(estimate), precision, recall, f1))
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)

    print("Onsets within 50 ms, same pitch (mir_eval); FluidR3 GM, 44.1 kHz, default parameters")
    print(f"{'piece':<18} {'notes':>5} {'found':>5} {'precision':>9} {'recall':>7} {'F1':>6}")
    for name, n_ref, n_est, p, r, f in rows:
        print(f"{name:<18} {n_ref:>5} {n_est:>5} {p:>9.3f} {r:>7.3f} {f:>6.3f}")
    mean = numpy.mean([row[5] for row in rows])
    print(f"{'mean F1':<18} {'':>5} {'':>5} {'':>9} {'':>7} {mean:>6.3f}")


if __name__ == "__main__":
    main()
