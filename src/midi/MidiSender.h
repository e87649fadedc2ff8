#pragma once

#include "midi/MidiEvent.h"

// Where a stage of the MIDI side hands the messages it sends: the output stage, the port behind
// it, or a test's stand-in. [CYCLE]
class MidiSender {
public:
    virtual ~MidiSender() = default;
    // The event's bytes as one message, at the MIDI side's time now (the frame of the message
    // being handled on JACK). False when it could not be passed on.
    virtual bool send(const MidiEvent& event) = 0;
};
