"""The pieces the accuracy measure plays: MIDI of our own, written from fixed seeds.

Each piece is (name, set, group, program, events) where an event is (beat, beats, [keys],
velocity), optionally followed by focus and expression (see Note), at 120 beats per minute.
The pieces come in pairs of the same kind of material on the same kind of instrument, one for
the tuning set and one for the test set; the split was fixed before any rule of the clean-up
was tuned and must not change to suit a result.

The first pairs are mixed material (group "mixed"). The later ones each aim at one weakness
(their group): struck-again keys, staccato bass, a melody on the harmonics of a held bass, a
quiet phrase between loud ones, the lowest and highest octaves. In those, the notes the group
is about are the focus; the rest (the held bass, the loud passages) is context, still scored
as notes but left out of the group's recall.
"""

from collections import namedtuple

import random

LEAD_IN = 1.0  # beats of silence before the first note

# expression is MIDI controller 11: its level in dB is 40 log10(value / 127) in both sound
# fonts, unlike velocity, whose curve differs between them.
Note = namedtuple("Note", "beat beats keys velocity focus expression", defaults=(True, 127))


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


def struck_again(seed, low, high, groups):
    """Groups of strikes of one key 120-250 ms apart, each while the last one still sounds."""
    rng = random.Random(seed)
    events, beat = [], LEAD_IN
    for _ in range(groups):
        key = rng.randint(low, high)
        step = rng.choice((0.24, 0.3, 0.36, 0.4, 0.5))  # 120, 150, 180, 200, 250 ms
        legato = rng.choice((0.85, 1.0))
        for _ in range(rng.randint(4, 9)):
            events.append((beat, step * legato, [key], rng.randint(70, 115)))
            beat += step
        beat += 1.0
    return events


def staccato_bass(seed, low, high, count):
    """Short bass notes of 100-150 ms, half a beat to a beat apart."""
    rng = random.Random(seed)
    events, beat = [], LEAD_IN
    for _ in range(count):
        events.append((beat, rng.choice((0.2, 0.25, 0.3)), [rng.randint(low, high)],
                       rng.randint(70, 110)))
        beat += rng.choice((0.5, 0.75, 1.0))
    return events


HARMONICS = (24, 28, 31, 34, 36, 38, 40, 43)  # the 4th to 12th harmonic, in semitones


def tune_on_harmonics(seed, count):
    """A tune whose every note lies on a harmonic of the held bass note under it."""
    rng = random.Random(seed)
    events, beat, left = [], LEAD_IN, count
    while left:
        bass, held = rng.randint(33, 50), rng.choice((2, 3, 4))
        events.append(Note(beat, held - 0.1, [bass], rng.randint(75, 100), focus=False))
        now = beat + rng.choice((0, 0.5))  # with the bass's attack or after it
        while left and now + 0.5 <= beat + held:
            length = rng.choice((0.5, 0.5, 1.0))
            events.append((now, length * 0.9, [bass + rng.choice(HARMONICS)],
                           rng.randint(70, 105)))
            now += length
            left -= 1
        beat += held
    return events


def quiet_between_loud(seed, count, expression):
    """Loud chords, a soft line turned down by expression, loud chords again.

    With velocities 45-65 under chords at 105-127, expression 45 puts the line's peak 36-38 dB
    and expression 28 43-45 dB under the loud passages' (measured on both sound fonts)."""
    loud = [Note(*event, focus=False) for event in chords(seed, 45, 84, 5, velocity=LOUD)]
    start = loud[-1].beat + 3.0
    quiet = [Note(beat - LEAD_IN + start, beats, keys, velocity, expression=expression)
             for beat, beats, keys, velocity in line(seed, 55, 84, count, velocity=(45, 65))]
    restart = quiet[-1].beat + quiet[-1].beats + 2.0
    return loud + quiet + [note._replace(beat=note.beat - LEAD_IN + restart) for note in loud]


def keys_across(seed, low, high, count, lengths=(0.5, 1, 1, 2)):
    """One note at a time, keys drawn evenly from [low, high]."""
    rng = random.Random(seed)
    events, beat = [], LEAD_IN
    for _ in range(count):
        beats = rng.choice(lengths)
        events.append((beat, beats * 0.9, [rng.randint(low, high)], rng.randint(70, 110)))
        beat += beats
    return events


# (group, kind, program, material for the tuning piece, material for the test piece)
GROUP_PAIRS = [
    ("repeats", "keys struck again, piano", 0, lambda: struck_again(301, 40, 88, 7),
     lambda: struck_again(401, 40, 88, 7)),
    ("repeats", "keys struck again, electric piano", 4, lambda: struck_again(302, 45, 84, 7),
     lambda: struck_again(402, 45, 84, 7)),
    ("staccato bass", "staccato bass, piano", 0, lambda: staccato_bass(303, 28, 50, 32),
     lambda: staccato_bass(403, 28, 50, 32)),
    ("staccato bass", "staccato bass, finger bass", 33, lambda: staccato_bass(304, 28, 50, 32),
     lambda: staccato_bass(404, 28, 50, 32)),
    ("melody over bass", "tune on a held bass, piano", 0, lambda: tune_on_harmonics(305, 36),
     lambda: tune_on_harmonics(405, 36)),
    ("melody over bass", "tune on a held bass, strings", 48,
     lambda: tune_on_harmonics(306, 36), lambda: tune_on_harmonics(406, 36)),
    ("quiet", "quiet line between loud chords, piano", 0,
     lambda: quiet_between_loud(307, 30, 45), lambda: quiet_between_loud(407, 30, 45)),
    ("quiet", "quieter line between loud chords, piano", 0,
     lambda: quiet_between_loud(308, 30, 28), lambda: quiet_between_loud(408, 30, 28)),
    ("outer registers", "lowest keys, piano", 0, lambda: keys_across(309, 24, 47, 32),
     lambda: keys_across(409, 24, 47, 32)),
    ("outer registers", "lowest keys, finger bass", 33, lambda: keys_across(310, 28, 43, 32),
     lambda: keys_across(410, 28, 43, 32)),
    ("outer registers", "highest keys, piano", 0, lambda: keys_across(311, 84, 105, 32),
     lambda: keys_across(411, 84, 105, 32)),
    ("outer registers", "highest keys, piccolo", 72, lambda: keys_across(312, 84, 103, 32),
     lambda: keys_across(412, 84, 103, 32)),
]

GROUPS = list(dict.fromkeys(["mixed"] + [group for group, *_ in GROUP_PAIRS]))


def pieces():
    """Every piece as (name, set, group, program, events), tuning and test pieces alternating.

    New pairs go at the end: a piece's number (its place here) names it in --only."""
    result = []
    pairs = [("mixed",) + pair for pair in PAIRS] + GROUP_PAIRS
    for group, kind, program, tuning, test in pairs:
        result.append((kind + " A", "tuning", group, program, tuning()))
        result.append((kind + " B", "test", group, program, test()))
    return result
