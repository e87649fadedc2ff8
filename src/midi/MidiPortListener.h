#pragma once

// What changes at the engine's ports at run time, for those that hold state about them.
enum class MidiPortChange {
    // The input has left its port: what it held is to be released.
    INPUT_CHANGED,
    // The output is about to leave a port that is still there: what sounds there goes off first.
    OUTPUT_LEAVING,
    // The output's port has gone: what sounded there is forgotten, nothing is sent.
    OUTPUT_GONE,
};

// Told by the port watcher about a port change. GUI thread, under the MIDI lock (the MIDI side
// is kept out of the change); a listener sends through the engine as usual.
class MidiPortListener {
public:
    virtual ~MidiPortListener() = default;
    virtual void handlePortChange(MidiPortChange change) = 0;
};
