#pragma once

// The threads of the program, as every shared header names them, per operation:
//   [GUI]    the GUI thread: start-up, keys, frames, files, the port watcher.
//   [JACK]   JACK's process thread, which runs the MIDI side's cycles on JACK.
//   [ALSA]   the program's own MIDI thread (MidiThread), which runs them on the ALSA sequencer.
//   [INPUT]  RtMidi's input thread on ALSA (or a test's or benchmark's feeder): it only queues.
//   [ANY]    any thread.
// And one role rather than one thread:
//   [CYCLE]  the thread that runs the MIDI side now: [JACK] or [ALSA] while that runs, else
//            the GUI thread itself (no MIDI system, or after the MIDI side stopped), or a
//            test's stand-in. Never two at once: the side is handed over, never shared.
// State of the MIDI side is owned by [CYCLE]; the GUI reaches it only through rings, atomic
// swaps and the atomics each header names.
