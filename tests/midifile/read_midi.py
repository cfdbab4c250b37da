"""Prints what mido reads from a MIDI file, one fact per line, for MidiReadersTest.

Lines (fields separated by tabs):
  header  <type> <tracks> <ticks per beat>
  name    <track> <text>
  copyright <text>
  tempo   <tick> <microseconds per beat>
  program <track> <channel 1..16> <program> <tick>
  note    <track> <channel 1..16> <key> <velocity> <on tick> <off tick> <on s> <off s>
  fillers <count of empty text events>
Seconds follow the file's tempo map, as a player would time the notes.
"""
import sys

import mido


def seconds_of(tick, tempo_map, ticks_per_beat):
    seconds = 0.0
    tempo = 500000
    last = 0
    for at, value in tempo_map:
        if at >= tick:
            break
        seconds += mido.tick2second(at - last, ticks_per_beat, tempo)
        last, tempo = at, value
    return seconds + mido.tick2second(tick - last, ticks_per_beat, tempo)


def main(path):
    midi = mido.MidiFile(path)  # raises on any malformed chunk, length or data byte
    out = [("header", midi.type, len(midi.tracks), midi.ticks_per_beat)]
    tempo_map = []
    notes = []
    fillers = 0
    for index, track in enumerate(midi.tracks):
        tick = 0
        sounding = {}
        for msg in track:
            tick += msg.time
            if msg.type == "track_name":
                out.append(("name", index, msg.name))
            elif msg.type == "copyright":
                out.append(("copyright", msg.text))
            elif msg.type == "text" and msg.text == "":
                fillers += 1
            elif msg.type == "set_tempo":
                tempo_map.append((tick, msg.tempo))
            elif msg.type == "program_change":
                out.append(("program", index, msg.channel + 1, msg.program, tick))
            elif msg.type == "note_on" and msg.velocity > 0:
                sounding.setdefault((msg.channel, msg.note), []).append((tick, msg.velocity))
            elif msg.type in ("note_on", "note_off"):
                on_tick, velocity = sounding[(msg.channel, msg.note)].pop(0)
                notes.append((index, msg.channel + 1, msg.note, velocity, on_tick, tick))
    tempo_map.sort(key=lambda entry: entry[0])
    for tick, tempo in tempo_map:
        out.append(("tempo", tick, tempo))
    for index, channel, key, velocity, on_tick, off_tick in notes:
        on_s = seconds_of(on_tick, tempo_map, midi.ticks_per_beat)
        off_s = seconds_of(off_tick, tempo_map, midi.ticks_per_beat)
        out.append(("note", index, channel, key, velocity, on_tick, off_tick,
                    "%.9f" % on_s, "%.9f" % off_s))
    out.append(("fillers", fillers))
    for fields in out:
        print("\t".join(str(field) for field in fields))


if __name__ == "__main__":
    main(sys.argv[1])
