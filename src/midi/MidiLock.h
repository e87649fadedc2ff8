#pragma once

#include <mutex>

// The one lock between the MIDI input thread and the GUI thread. It guards the pads' chords
// and sounding notes, every listener list that pad events walk, the display state that pad
// events write (read by drawing through short copies), and the MIDI output port. Held only
// for short state changes and reads, never across OpenGL drawing, a dialog or file I/O.
// Recursive, so a listener running under it may call other guarded operations.
class MidiLock {
public:
    static std::recursive_mutex& mutex();
};

using MidiGuard = std::lock_guard<std::recursive_mutex>;
