#pragma once

#include "midi/MidiEvent.h"

// Receives every incoming MIDI message. Called on the MIDI input thread with the MIDI lock held;
// the event lives only for the call.
class MidiEngineListener {
public:
    virtual ~MidiEngineListener() = default;
    virtual void handleMidiMessage(MidiEvent& event) = 0;
};
