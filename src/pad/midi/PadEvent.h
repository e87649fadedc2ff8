#pragma once

#include "midi/MidiEvent.h"
#include "pad/midi/PadData.h"

// A pad hit or release, as received; lives only for one notification.
class PadEvent {
public:
    PadEvent(PadData& padData, MidiEvent& midiEvent)
        : _padData(padData)
        , _midiEvent(midiEvent)
    {
    }

    PadData& padData() { return _padData; }
    MidiEvent& midiEvent() { return _midiEvent; }

private:
    PadData& _padData;
    MidiEvent& _midiEvent;
};
