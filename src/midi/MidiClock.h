#pragma once

#include <cstdint>

// The time of the MIDI side: frames of the JACK server, or microseconds of the monotonic clock
// where no server counts frames. Timed notes (the shaping stage's) move its now() to their own
// time while they are sent: on JACK that is the frame they go out at. [CYCLE]
class MidiClock {
public:
    virtual ~MidiClock() = default;
    // The time of the message handled now (its own frame on JACK); between messages, the start
    // of the cycle, or where moveTo() put it.
    virtual std::uint64_t now() const = 0;
    // Units of now() in a second, fixed for the clock's life: [ANY].
    virtual double rate() const = 0;
    // The end of the cycle under way: what is due before it goes out in this cycle. On JACK the
    // first frame of the next cycle; where sends leave at once, just after now().
    virtual std::uint64_t cycleEnd() const { return now() + 1; }
    // What is sent from here on in this cycle goes out at time, and now() says so, until the next
    // message (or the next move). On JACK, a time outside the cycle goes to its nearest frame;
    // elsewhere sends leave at once and nothing moves.
    virtual void moveTo(std::uint64_t time) { (void)time; }
    // The MIDI side has something due at time (UINT64_MAX: nothing). Where no cycle comes by
    // itself (the ALSA sequencer's MIDI thread sleeps until woken), a cycle runs then.
    virtual void wakeAt(std::uint64_t time) { (void)time; }
};
