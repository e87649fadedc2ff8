#pragma once

#include "midi/MidiEvent.h"

// Takes part in the engine's cycles (midi/Threads.h). [CYCLE] all three: beginCycle() at the
// start of every cycle, before its input (where a listener takes what the GUI queued for it),
// then every incoming message (the event lives only for the call), then endCycle().
class MidiEngineListener {
public:
    virtual ~MidiEngineListener() = default;
    virtual void handleMidiMessage(MidiEvent& event) = 0;
    virtual void beginCycle() { }
    virtual void endCycle() { }
};
