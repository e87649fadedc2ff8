#pragma once

#include "midi/MidiClock.h"

#include <cstdint>

// The MIDI side's clock read once for each message (and for each cycle, between messages): the
// notes of a chord, its pad event and what the capture keeps of them share one time, and a hit
// reads the clock once however many notes it sends. Whoever runs the cycle moves it on (the
// chain of stages). [CYCLE]
class MessageClock : public MidiClock {
public:
    explicit MessageClock(const MidiClock& source);

    // A new message, or a new cycle, is handled: the next now() reads the source again.
    void next() { _read = false; }
    std::uint64_t now() const override;
    double rate() const override { return _source.rate(); }

private:
    const MidiClock& _source;
    mutable std::uint64_t _time;
    mutable bool _read;
};
