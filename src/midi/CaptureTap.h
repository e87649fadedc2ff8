#pragma once

#include "midi/MidiClock.h"
#include "midi/MidiEvent.h"
#include "midi/MidiRing.h"

#include <atomic>
#include <cstddef>

// What the output stage sent, kept for the GUI's record of the run: every channel message and
// system exclusive message the port took, at the MIDI side's time (the frame on JACK), in a ring
// allocated once. Clock, the other real-time and the system common messages are left out, and so
// is what is marked not recordable (MidiEvent::recordable()). It never blocks the MIDI side: when
// the ring is full the message is missing from the record (counted), never from the output.
// Threads (midi/Threads.h): [CYCLE] keep(); [GUI] front() and pop(); [ANY] dropped().
class CaptureTap {
public:
    // Some seventy thousand short messages: a minute of the densest playing while the GUI is held
    // up.
    static constexpr std::size_t RING_BYTES = 1 << 20;

    explicit CaptureTap(const MidiClock& clock, std::size_t bytes = RING_BYTES);

    // [CYCLE] A message the port took, at the clock's now(). Allocates nothing.
    void keep(const MidiEvent& event);
    // [CYCLE] The output goes quiet for a while (its port is switched or gone): whatever it
    // sounded is over. An empty message in the ring.
    void cut();
    // Whether keep() keeps a message that starts with this status byte.
    static bool keeps(unsigned char status);

    // [GUI] The oldest message kept and not yet taken; pop() forgets it.
    bool front(MidiRing::Message& message) { return _ring.front(message); }
    void pop() { _ring.pop(); }
    // [ANY] Messages left out of the record because the ring was full.
    std::size_t dropped() const { return _dropped.load(std::memory_order_relaxed); }
    // Units of the times in a second.
    double rate() const { return _clock.rate(); }

private:
    const MidiClock& _clock;
    MidiRing _ring;
    // A line of its own: the MIDI side counts while the GUI reads.
    alignas(64) std::atomic<std::size_t> _dropped;
};
