"""The transcribers the accuracy measure compares: each turns an audio file into notes
(onset s, offset s, key) and the CPU time (user + system) its processes took.

tavi runs every time (it is what changes); the peers' notes and CPU times are kept beside the
audio and used again until the audio changes.
"""

import json
import os
import shlex
import subprocess
import tempfile

import mido

HERE = os.path.dirname(os.path.abspath(__file__))
BASIC_PITCH = os.path.join(HERE, "basic-pitch")
# aubionotes reports its onsets this much late on every register (the median on the tuning
# pieces); "aubio-early" removes it, for a comparison that does not hinge on that delay.
AUBIO_DELAY = 0.057


def timed(command):
    """Runs the command niced: its standard output and the CPU time of it and its children."""
    with tempfile.TemporaryFile() as errors:
        process = subprocess.Popen(["nice"] + command, stdout=subprocess.PIPE, stderr=errors)
        out = process.stdout.read()
        process.stdout.close()
        # nice execs the command, so this is its usage, with that of the children it waited for.
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode:
            errors.seek(0)
            raise RuntimeError(f"{shlex.join(command)} failed:\n{errors.read().decode()[-2000:]}")
    return out.decode(), usage.ru_utime + usage.ru_stime


def csv_notes(text):
    """Notes from CSV rows onset,offset,key,... after a header row."""
    notes = []
    for row in text.splitlines()[1:]:
        onset, offset, key = row.split(",")[:3]
        notes.append((float(onset), float(offset), int(key)))
    return notes


def tavi(program, audio, options):
    out, cpu = timed([program, "convert", audio, "--csv"] + options)
    return csv_notes(out), cpu


def cached(audio, name, run):
    """run(audio) unless its result is kept beside the audio and newer than it."""
    keep = f"{audio}.{name}.json"
    if os.path.exists(keep) and os.path.getmtime(keep) >= os.path.getmtime(audio):
        with open(keep) as f:
            kept = json.load(f)
        return [tuple(note) for note in kept["notes"]], kept["cpu"]
    notes, cpu = run(audio)
    with open(keep + ".part", "w") as f:
        json.dump({"notes": notes, "cpu": cpu}, f)
    os.replace(keep + ".part", keep)
    return notes, cpu


def aubionotes(audio):
    """aubionotes' notes with its defaults."""
    def run(path):
        out, cpu = timed(["aubionotes", "-i", path])
        notes = []
        for row in out.splitlines():
            fields = row.split()
            if len(fields) == 3:
                key, onset, offset = (float(x) for x in fields)
                notes.append((onset, offset, int(round(key))))
        return notes, cpu
    return cached(audio, "aubionotes", run)


def aubio_early(audio):
    notes, cpu = aubionotes(audio)
    return [(on - AUBIO_DELAY, off, key) for on, off, key in notes], cpu


def basic_pitch(audio):
    """basic-pitch's notes (see basic-pitch/transcribe.js)."""
    def run(path):
        out, cpu = timed(["node", os.path.join(BASIC_PITCH, "transcribe.js"), path])
        return csv_notes(out), cpu
    return cached(audio, "basic-pitch", run)


def live(template, audio):
    """The notes of a command that writes a MIDI file: template has {input} and {output}."""
    with tempfile.TemporaryDirectory() as folder:
        output = os.path.join(folder, "live.mid")
        command = [word.replace("{input}", audio).replace("{output}", output)
                   for word in shlex.split(template)]
        _, cpu = timed(command)
        return midi_notes(output), cpu


def midi_notes(path):
    """The notes of a MIDI file, all channels; a key struck again ends its sounding note."""
    notes, sounding, now = [], {}, 0.0
    for message in mido.MidiFile(path):
        now += message.time
        if message.type not in ("note_on", "note_off"):
            continue
        start = sounding.pop((message.channel, message.note), None)
        if start is not None:
            notes.append((start, now, message.note))
        if message.type == "note_on" and message.velocity > 0:
            sounding[(message.channel, message.note)] = now
    return sorted(notes)
