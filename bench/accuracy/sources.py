"""The sound sources the accuracy measure plays its pieces with, and the rendering into a cache.

A source is a sound font rendered dry by FluidSynth (no reverb or chorus), or the same with a
room: sox's reverb, then pink noise 45 dB (its RMS) under the peak of the reverberant audio.
Renders are kept in CACHE/<source>/pieceNN.wav and made again only when the piece's MIDI or
the dry audio under a room changed.
"""

import os
import subprocess
import wave
from io import BytesIO

import mido
import numpy

from pieces import Note

SOUND_FONTS = {
    "fluidr3": ("/usr/share/sounds/sf2/FluidR3_GM.sf2", "fluid-soundfont-gm"),
    "musescore": ("/usr/share/sounds/sf2/MuseScore_General_Full.sf2",
                  "musescore-general-soundfont-lossless"),
}
ROOM = "-room"
SOURCES = ["fluidr3", "musescore", "fluidr3" + ROOM, "musescore" + ROOM]
# reverberance %, high-frequency damping %, room scale %, stereo depth %, pre-delay ms
REVERB = ["reverb", "50", "50", "70", "100", "10"]
NOISE_DB = 45
RATE = 44100
TICKS = 480
TEMPO = 500000  # 120 beats per minute: one beat is 0.5 s


def sound_font(source):
    """The sound font file of a source and the Debian package that installs it."""
    return SOUND_FONTS[source.removesuffix(ROOM)]


def midi_bytes(program, events):
    """The events as a one-track MIDI file (bytes) and the reference notes.

    A reference note is (onset s, offset s, key, focus)."""
    seconds = TEMPO / 1e6
    notes = sorted((Note(*event) for event in events), key=lambda note: note.beat)
    # At equal times note-offs go first, so a repeated key is never cut, then expression.
    messages = [(0, 0, mido.Message("program_change", program=program, channel=0))]
    reference, expression = [], 127
    for note in notes:
        on, off = round(note.beat * TICKS), round((note.beat + note.beats) * TICKS)
        if note.expression != expression:
            expression = note.expression
            messages.append((on, 1, mido.Message("control_change", control=11, value=expression)))
        for key in note.keys:
            messages.append((on, 2, mido.Message("note_on", note=key, velocity=note.velocity)))
            messages.append((off, 0, mido.Message("note_off", note=key, velocity=0)))
            reference.append((note.beat * seconds, (note.beat + note.beats) * seconds, key,
                              note.focus))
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
    return buffer.getvalue(), sorted(reference)


def render(cache, source, index, midi):
    """The audio of piece `index` (its MIDI bytes) from `source`, rendered unless cached."""
    folder = os.path.join(cache, source)
    os.makedirs(folder, exist_ok=True)
    audio = os.path.join(folder, f"piece{index:02d}.wav")
    if source.endswith(ROOM):
        dry = render(cache, source.removesuffix(ROOM), index, midi)
        if not os.path.exists(audio) or os.path.getmtime(audio) < os.path.getmtime(dry):
            room(dry, audio, seed=index)
        return audio
    score = os.path.join(folder, f"piece{index:02d}.mid")
    if os.path.exists(audio) and os.path.exists(score) and open(score, "rb").read() == midi:
        return audio
    with open(score, "wb") as out:
        out.write(midi)
    subprocess.run(["nice", "fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-g", "0.6",
                    "-r", str(RATE), "-F", audio + ".part", sound_font(source)[0], score],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.replace(audio + ".part", audio)
    return audio


def room(dry, audio, seed):
    """The dry audio in a room with a noise floor, as a 16-bit WAV."""
    with wave.open(dry) as reader:
        channels = reader.getnchannels()
    wet = subprocess.run(["nice", "sox", "-R", "-G", dry, "-t", "raw", "-e", "floating-point",
                          "-b", "32", "-"] + REVERB, check=True, capture_output=True).stdout
    samples = numpy.frombuffer(wet, "<f4").reshape(-1, channels).astype(numpy.float64)
    noise = pink_noise(samples.shape, numpy.random.default_rng(seed))
    peak = numpy.abs(samples).max()
    mixed = samples + noise * peak * 10 ** (-NOISE_DB / 20)
    mixed *= min(1.0, 0.999 / numpy.abs(mixed).max())
    with wave.open(audio + ".part", "wb") as writer:
        writer.setnchannels(channels)
        writer.setsampwidth(2)
        writer.setframerate(RATE)
        writer.writeframes(numpy.round(mixed * 32767).astype("<i2").tobytes())
    os.replace(audio + ".part", audio)


def pink_noise(shape, rng):
    """Noise of RMS 1 whose power falls 3 dB an octave (flat below 20 Hz)."""
    frames, channels = shape
    spectrum = numpy.fft.rfft(rng.standard_normal((channels, frames)), axis=1)
    frequencies = numpy.fft.rfftfreq(frames, 1 / RATE)
    spectrum /= numpy.sqrt(numpy.maximum(frequencies, 20.0))
    noise = numpy.fft.irfft(spectrum, frames, axis=1).T
    return noise / numpy.sqrt(numpy.mean(noise ** 2))
