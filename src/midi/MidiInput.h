#pragma once

#include "midi/MidiEvent.h"
#include "midi/MidiInputListener.h"

#include <atomic>
#include <cstddef>

// The input stage, the first of the MIDI side: every message from the input port passes here to
// the next stage. It watches the count of messages the input's own queue had to drop (the MIDI
// thread's on ALSA): after a loss, the next stage lets go of what the input holds, since the lost
// messages may have held a release.
// Threads (midi/Threads.h): [CYCLE] everything but lost(), which [ANY] reads.
class MidiInput {
public:
    // drops: the input queue's count of messages it had no room for, written by another thread.
    MidiInput(const std::atomic<std::size_t>& drops, MidiInputListener& next);

    // [CYCLE] At the start of every cycle, before its input.
    void beginCycle();
    // [CYCLE] One message from the port.
    void handle(MidiEvent& event);

    // [ANY] Messages from the input lost so far.
    std::size_t lost() const { return _lost.load(std::memory_order_relaxed); }

private:
    void checkDrops();

    const std::atomic<std::size_t>& _drops;
    MidiInputListener& _next;
    std::size_t _seen;
    std::atomic<std::size_t> _lost;
};
