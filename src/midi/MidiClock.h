#pragma once

#include <cstdint>

// The time of the MIDI side: frames of the JACK server, or microseconds of the monotonic clock
// where no server counts frames. [CYCLE]
class MidiClock {
public:
    virtual ~MidiClock() = default;
    // The time of the message handled now (its own frame on JACK); between messages, the start
    // of the cycle.
    virtual std::uint64_t now() const = 0;
    // Units of now() in a second, fixed for the clock's life: [ANY].
    virtual double rate() const = 0;
};
