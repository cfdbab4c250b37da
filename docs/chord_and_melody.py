#!/usr/bin/python3
"""Writes the audio of the editor's level display picture (docs/editor-notes.png): a C major
chord (C4 E4 G4) for 1.5 s, then a melody of eight notes, 44.1 kHz mono 16-bit.

    /usr/bin/python3 docs/chord_and_melody.py /tmp/chord-and-melody.wav
    build/tavi editor /tmp/chord-and-melody.wav --screenshot docs/editor-notes.png
"""
import sys
import wave

import numpy as np

RATE = 44100


def tone(key, seconds, level=0.25):
    """A plucked tone: a few harmonics under an exponential decay."""
    t = np.arange(int(seconds * RATE)) / RATE
    f = 440.0 * 2 ** ((key - 69) / 12)
    wave_ = sum(np.sin(2 * np.pi * f * h * t) / h**1.5 for h in (1, 2, 3, 4))
    envelope = np.exp(-2.5 * t) * np.minimum(1, t / 0.005) * np.minimum(1, (seconds - t) / 0.02)
    return level * wave_ * envelope


def main(path):
    chord = sum(tone(key, 1.5) for key in (60, 64, 67))
    gap = np.zeros(int(0.2 * RATE))
    melody = np.concatenate([tone(key, 0.3, 0.4) for key in (72, 74, 76, 77, 79, 77, 76, 72)])
    audio = np.concatenate([gap, chord, gap, melody, gap])
    samples = np.int16(np.clip(audio / max(1e-9, np.abs(audio).max()) * 0.8, -1, 1) * 32767)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(samples.tobytes())


if __name__ == "__main__":
    main(sys.argv[1])
