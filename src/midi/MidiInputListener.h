#pragma once

#include "midi/MidiEvent.h"

// The stage after the input: takes every message from the input port. [CYCLE]
class MidiInputListener {
public:
    virtual ~MidiInputListener() = default;
    // At the start of every cycle, before its input.
    virtual void beginCycle() { }
    // One incoming message; the event lives only for the call and may be changed by it.
    virtual void handleInput(MidiEvent& event) = 0;
    // Messages from the input were lost before they arrived (a queue was full): what the input
    // holds is to be let go, since a release may have been among them.
    virtual void inputLost() { }
};
