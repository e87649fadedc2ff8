#pragma once

#include "midi/SpscRing.h"
#include "pad/midi/PadNotice.h"

#include <atomic>
#include <cstddef>

// The ring of pad events from the MIDI side to the GUI. A full ring drops the event (counted),
// never a note. When events pile up faster than frames drain them, the MIDI side signals an
// eventfd once, for the GUI to drain between frames.
// Threads (midi/Threads.h): [CYCLE] push(); [GUI] pop(), drained(), eventFd(); [ANY] dropped().
class PadEventQueue {
public:
    static constexpr std::size_t CAPACITY = 16384;
    // Past this many waiting events the MIDI side wakes the GUI instead of waiting for a frame.
    static constexpr std::size_t HURRY = 1024;

    PadEventQueue();
    ~PadEventQueue();

    // [CYCLE] False, and the event counted as dropped, when the ring is full.
    bool push(const PadNotice& notice);
    // [GUI]
    bool pop(PadNotice& notice) { return _ring.pop(notice); }
    // [GUI] Before draining: clears the eventfd, and the next pile-up may signal it again.
    void draining();
    int eventFd() const { return _eventFd; }
    // [ANY] Events dropped so far because the GUI fell behind.
    std::size_t dropped() const { return _dropped.load(std::memory_order_relaxed); }

private:
    SpscRing<PadNotice, CAPACITY> _ring;
    // A line of its own: the MIDI side counts while the GUI reads.
    alignas(64) std::atomic<std::size_t> _dropped;
    // Signalled since the GUI last drained.
    std::atomic<bool> _hurried;
    int _eventFd;
};
