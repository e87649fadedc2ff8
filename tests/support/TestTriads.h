#pragma once

#include "midi/MidiEvent.h"
#include "music/Chord.h"
#include "pad/midi/PadData.h"
#include "pad/midi/PadEvent.h"
#include "pad/midi/PadEventListener.h"

#include <initializer_list>

// Hits of a pad holding the triad on each 1-based root, in order, told straight to a listener.
inline void hitTriads(PadEventListener& listener, std::initializer_list<unsigned int> roots)
{
    for (unsigned int root : roots) {
        PadData pad(0);
        Chord chord;
        for (unsigned int d : { root, root + 2, root + 4 })
            chord.addScaleValue(d);
        pad.setChord(chord);
        MidiEvent midi(0x90, 36, 100, 0);
        PadEvent event(pad, midi);
        listener.handlePadEvent(event);
    }
}
