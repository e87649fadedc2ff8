#pragma once

// What changes at the engine's ports at run time, for those that hold state about them.
enum class MidiPortChange {
    // The input has left its port: what it held is to be released.
    INPUT_CHANGED,
    // The output is about to leave a port that is still there: what sounds there goes off first,
    // then nothing more goes out until OUTPUT_CHANGED.
    OUTPUT_LEAVING,
    // The output's port has gone: what sounded there is forgotten, nothing is sent until
    // OUTPUT_CHANGED.
    OUTPUT_GONE,
    // The output is on its new port (or none): what a source held meanwhile sends nothing there.
    OUTPUT_CHANGED,
};

// Told by the port watcher about a port change. [GUI]: a listener that keeps state on the MIDI
// side hands the change over and returns once the MIDI side has taken it (bounded), so that the
// watcher switches only after what sounded has gone off. False when the MIDI side did not take
// it in time: the watcher stops the switch.
class MidiPortListener {
public:
    virtual ~MidiPortListener() = default;
    virtual bool handlePortChange(MidiPortChange change) = 0;
};
