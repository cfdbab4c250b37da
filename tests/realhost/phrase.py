"""The phrase the real-host tests play: single sine notes with short gaps, a chord, a silence
longer than 3 s (the plug-in's outputs close and reopen), and a last note. Times in seconds."""

import math
import struct

# (onset, duration, frequencies in Hz, MIDI keys)
NOTES = [
    (0.30, 0.40, [261.63], [60]),
    (0.90, 0.40, [329.63], [64]),
    (1.50, 0.40, [392.00], [67]),
    (2.10, 0.60, [220.00, 329.63], [57, 64]),
    (6.20, 0.50, [440.00], [69]),
]
LENGTH = 7.2
AMPLITUDE = 0.4  # of one note; a chord's notes share it
FADE = 0.005  # raised-cosine fade in and out, so that no click sounds like a note


def samples(rate):
    """The phrase at `rate` samples per second, as floats."""
    out = [0.0] * int(LENGTH * rate)
    fade = int(FADE * rate)
    for onset, duration, frequencies, _ in NOTES:
        first, count = int(onset * rate), int(duration * rate)
        amplitude = AMPLITUDE / len(frequencies)
        for i in range(count):
            gain = 1.0
            if i < fade:
                gain = 0.5 - 0.5 * math.cos(math.pi * i / fade)
            elif i >= count - fade:
                gain = 0.5 - 0.5 * math.cos(math.pi * (count - 1 - i) / fade)
            t = i / rate
            out[first + i] = gain * amplitude * sum(math.sin(2 * math.pi * f * t) for f in frequencies)
    return out


def write_raw(path, rate):
    """Writes the phrase as raw little-endian 32-bit floats; answers the samples as stored."""
    values = samples(rate)
    data = struct.pack("<%df" % len(values), *values)
    with open(path, "wb") as f:
        f.write(data)
    return list(struct.unpack("<%df" % len(values), data))


def latency_samples(key, rate):
    """The detector's decision latency for a key at its default selectivity (0.02): three
    10 ms frames plus 10 ms, and more for lower notes, whose resonators ring longer."""
    index = key - 24
    milliseconds = 1.11565 / 84 * (83 - index) / 0.02 + 40.0
    return int(milliseconds * 0.001 * rate)
