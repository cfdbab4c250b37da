"""The pieces the accuracy measure plays: MIDI of our own, written from fixed seeds.

Each piece is (name, set, program, events) where an event is (beat, beats, [keys], velocity)
at 120 beats per minute. The pieces come in pairs of the same kind of material on the same
kind of instrument, one for the tuning set and one for the test set; the split was fixed
before any rule of the clean-up was tuned and must not change to suit a result.
"""

import random

LEAD_IN = 1.0  # beats of silence before the first note


def line(seed, low, high, count, lengths=(1, 0.5, 0.5, 1, 2), legato=0.9, velocity=(70, 110)):
    """A monophonic line: a random walk of small steps inside [low, high]."""
    rng = random.Random(seed)
    key = rng.randint(low + (high - low) // 3, high - (high - low) // 3)
    events, beat = [], LEAD_IN
    for _ in range(count):
        beats = rng.choice(lengths)
        events.append((beat, beats * legato, [key], rng.randint(*velocity)))
        beat += beats
        step = rng.choice((-5, -4, -3, -2, -2, -1, -1, 1, 1, 2, 2, 3, 4, 5, 7, -7))
        key = min(high, max(low, key + step))
    return events


def intervals(seed, low, high, count):
    """Two notes at once: thirds to octaves, roots inside [low, high - 12]."""
    rng = random.Random(seed)
    events = []
    for i in range(count):
        root = rng.randint(low, high - 12)
        events.append((LEAD_IN + 1.5 * i, 1.2, [root, root + rng.choice((3, 4, 5, 7, 8, 9, 12))],
                       rng.randint(70, 110)))
    return events


def chords(seed, low, high, count, velocity=(70, 110)):
    """Triads and seventh chords in close position, roots inside [low, high - 12]."""
    rng = random.Random(seed)
    shapes = ((0, 4, 7), (0, 3, 7), (0, 4, 7, 10), (0, 3, 7, 10), (0, 4, 7, 11), (0, 5, 9))
    events = []
    for i in range(count):
        root = rng.randint(low, high - 12)
        events.append((LEAD_IN + 2.0 * i, 1.7, [root + s for s in rng.choice(shapes)],
                       rng.randint(*velocity)))
    return events


def repeats(seed, low, high, groups, legato=0.9):
    """Fast repeated notes: groups of four to eight strikes of one key, eighths or sixteenths."""
    rng = random.Random(seed)
    events, beat = [], LEAD_IN
    for _ in range(groups):
        key = rng.randint(low, high)
        step = rng.choice((0.25, 0.5))
        for _ in range(rng.randint(4, 8)):
            events.append((beat, step * legato, [key], rng.randint(75, 115)))
            beat += step
        beat += 0.5
    return events


def wide(seed, count):
    """Arpeggios over the whole keyboard that matters, MIDI 28 to 100."""
    rng = random.Random(seed)
    events, beat = [], LEAD_IN
    for _ in range(count):
        root = rng.randint(28, 52)
        key = root
        while key <= 100:
            events.append((beat, 0.45, [key], rng.randint(70, 110)))
            beat += 0.5
            key += rng.choice((7, 9, 12, 16))
        beat += 0.5
    return events


def melody_with_bass(seed, count):
    """A tune over a bass line: two voices, each one note at a time."""
    rng = random.Random(seed)
    tune = line(seed, 62, 84, count, lengths=(0.5, 1, 1), velocity=(80, 110))
    events = list(tune)
    beat, end = LEAD_IN, tune[-1][0] + tune[-1][1]
    while beat < end:
        events.append((beat, 1.8, [rng.randint(36, 50)], rng.randint(70, 100)))
        beat += 2.0
    return events


SOFT = (25, 50)
LOUD = (105, 127)

# (kind, program, material for the tuning piece, material for the test piece)
PAIRS = [
    ("line, piano", 0, lambda: line(101, 55, 84, 40), lambda: line(201, 55, 84, 40)),
    ("low line, piano", 0, lambda: line(102, 33, 58, 30), lambda: line(202, 33, 58, 30)),
    ("high line, piano", 0, lambda: line(103, 72, 100, 40), lambda: line(203, 72, 100, 40)),
    ("intervals, piano", 0, lambda: intervals(104, 45, 84, 12), lambda: intervals(204, 45, 84, 12)),
    ("chords, piano", 0, lambda: chords(105, 45, 76, 9), lambda: chords(205, 45, 76, 9)),
    ("repeats, piano", 0, lambda: repeats(106, 48, 84, 6), lambda: repeats(206, 48, 84, 6)),
    ("legato repeats, piano", 0, lambda: repeats(107, 45, 80, 6, legato=1.0),
     lambda: repeats(207, 45, 80, 6, legato=1.0)),
    ("wide, piano", 0, lambda: wide(108, 4), lambda: wide(208, 4)),
    ("soft line, piano", 0, lambda: line(109, 50, 84, 36, velocity=SOFT),
     lambda: line(209, 50, 84, 36, velocity=SOFT)),
    ("loud chords, piano", 0, lambda: chords(110, 45, 76, 8, velocity=LOUD),
     lambda: chords(210, 45, 76, 8, velocity=LOUD)),
    ("tune and bass, piano", 0, lambda: melody_with_bass(111, 30),
     lambda: melody_with_bass(211, 30)),
    ("line, nylon guitar", 24, lambda: line(112, 45, 76, 36), lambda: line(212, 45, 76, 36)),
    ("chords, steel guitar", 25, lambda: chords(113, 40, 70, 9), lambda: chords(213, 40, 70, 9)),
    ("line, violin", 40, lambda: line(114, 58, 93, 36), lambda: line(214, 58, 93, 36)),
    ("line, cello", 42, lambda: line(115, 36, 65, 30), lambda: line(215, 36, 65, 30)),
    ("chords, strings", 48, lambda: chords(116, 48, 79, 8), lambda: chords(216, 48, 79, 8)),
    ("line, flute", 73, lambda: line(117, 62, 96, 40), lambda: line(217, 62, 96, 40)),
    ("line, clarinet", 71, lambda: line(118, 50, 84, 36), lambda: line(218, 50, 84, 36)),
    ("repeats, trumpet", 56, lambda: repeats(119, 55, 80, 6), lambda: repeats(219, 55, 80, 6)),
    ("line, alto sax", 65, lambda: line(120, 49, 80, 36, velocity=(40, 120)),
     lambda: line(220, 49, 80, 36, velocity=(40, 120))),
    ("chords, church organ", 19, lambda: chords(121, 43, 76, 8), lambda: chords(221, 43, 76, 8)),
    ("line, drawbar organ", 16, lambda: line(122, 48, 84, 36), lambda: line(222, 48, 84, 36)),
    ("line, acoustic bass", 32, lambda: line(123, 28, 55, 30), lambda: line(223, 28, 55, 30)),
    ("line, electric bass", 33, lambda: line(124, 28, 60, 36, lengths=(0.5, 0.5, 1)),
     lambda: line(224, 28, 60, 36, lengths=(0.5, 0.5, 1))),
    ("line, choir aahs", 52, lambda: line(125, 50, 79, 28, lengths=(1, 2)),
     lambda: line(225, 50, 79, 28, lengths=(1, 2))),
    ("line, voice oohs", 53, lambda: line(126, 55, 81, 28, lengths=(1, 2)),
     lambda: line(226, 55, 81, 28, lengths=(1, 2))),
]


def pieces():
    """Every piece as (name, set, program, events), tuning and test pieces alternating."""
    result = []
    for kind, program, tuning, test in PAIRS:
        result.append((kind + " A", "tuning", program, tuning()))
        result.append((kind + " B", "test", program, test()))
    return result
