#pragma once

#include "midi/WakingRing.h"
#include "pad/midi/PadNotice.h"

#include <cstddef>

// The ring of pad events from the MIDI side to the GUI. A full ring drops the event (counted),
// never a note. When events pile up faster than frames drain them, the MIDI side signals an
// eventfd once, for the GUI to drain between frames.
// Threads (midi/Threads.h): [CYCLE] push(); [GUI] pop(), draining(), eventFd(); [ANY] dropped().
class PadEventQueue : public WakingRing<PadNotice, 16384> {
public:
    // Past this many waiting events the MIDI side wakes the GUI instead of waiting for a frame.
    static constexpr std::size_t HURRY = 1024;

    // [CYCLE] False, and the event counted as dropped, when the ring is full.
    bool push(const PadNotice& notice) { return WakingRing::push(notice, HURRY); }
};
