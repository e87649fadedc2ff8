#!/usr/bin/python3
"""Reads a Standard MIDI File with mido (a reader that is not the program's writer) and prints
what it holds, one line a fact, for the tests to check:

    header FORMAT TICKS_PER_BEAT TRACKS
    event TRACK TICK SECONDS KIND VALUES... [| TEXT]

Seconds are counted from tick 0 through the file's own tempo events, as a sequencer plays it.
A file mido cannot read prints "error ..." and exits 1."""
import sys

import mido


def values(message):
    kind = message.type
    if kind in ("note_on", "note_off"):
        return [message.channel, message.note, message.velocity], None
    if kind == "control_change":
        return [message.channel, message.control, message.value], None
    if kind == "program_change":
        return [message.channel, message.program], None
    if kind == "pitchwheel":
        return [message.channel, message.pitch], None
    if kind == "aftertouch":
        return [message.channel, message.value], None
    if kind == "polytouch":
        return [message.channel, message.note, message.value], None
    if kind == "sysex":
        return list(message.data), None
    if kind == "set_tempo":
        return [message.tempo], None
    if kind == "time_signature":
        return [message.numerator, message.denominator, message.clocks_per_click,
                message.notated_32nd_notes_per_beat], None
    if kind in ("marker", "track_name", "text"):
        return [], message.name if kind == "track_name" else message.text
    return [], None


def main():
    try:
        midi = mido.MidiFile(sys.argv[1])
    except Exception as error:  # noqa: BLE001 - any failure to read is the finding
        print("error", error)
        return 1
    print("header", midi.type, midi.ticks_per_beat, len(midi.tracks))
    tempi = []
    events = []
    for number, track in enumerate(midi.tracks):
        tick = 0
        for message in track:
            tick += message.time
            events.append((number, tick, message))
            if message.type == "set_tempo":
                tempi.append((tick, message.tempo))
    tempi.sort(key=lambda t: t[0])

    def seconds(at):
        # From tick 0 through each tempo in force; 500000 before the first.
        total, last, tempo = 0.0, 0, 500000
        for tick, value in tempi:
            if tick > at:
                break
            total += mido.tick2second(tick - last, midi.ticks_per_beat, tempo)
            last, tempo = tick, value
        return total + mido.tick2second(at - last, midi.ticks_per_beat, tempo)

    for number, tick, message in events:
        numbers, text = values(message)
        line = ["event", str(number), str(tick), "%.9f" % seconds(tick), message.type]
        line += [str(v) for v in numbers]
        if text is not None:
            line += ["|", text]
        print(" ".join(line))
    return 0


if __name__ == "__main__":
    sys.exit(main())
