#pragma once

#include "midi/MidiEvent.h"
#include "pad/midi/PadData.h"

#include <cstdint>

// A pad hit or release, as received; lives only for one notification. It also carries the root of
// the chord the hit played (0-based), which may differ from the pad's chord by the time a
// listener on the GUI thread hears of it.
class PadEvent {
public:
    // No chord: the pad was empty.
    static constexpr unsigned int NO_ROOT = 255;

    // The root from the pad's chord as it is now.
    PadEvent(PadData& padData, MidiEvent& midiEvent)
        : _padData(padData)
        , _midiEvent(midiEvent)
        , _root(padData.chord().empty() ? NO_ROOT
                                        : static_cast<unsigned int>(padData.chord().root() - 1))
    {
    }
    // The root the MIDI side played, NO_ROOT for an empty pad, and the MIDI side's time of it.
    PadEvent(PadData& padData, MidiEvent& midiEvent, unsigned int root, std::uint64_t time = 0)
        : _padData(padData)
        , _midiEvent(midiEvent)
        , _root(root)
        , _time(time)
    {
    }

    PadData& padData() { return _padData; }
    MidiEvent& midiEvent() { return _midiEvent; }
    unsigned int root() const { return _root; }
    bool played() const { return _root != NO_ROOT; }
    // When the MIDI side played it, in units of its clock (MidiClock); 0 where no clock told.
    std::uint64_t time() const { return _time; }

private:
    PadData& _padData;
    MidiEvent& _midiEvent;
    unsigned int _root;
    std::uint64_t _time = 0;
};
