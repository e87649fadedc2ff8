#pragma once

#include "midi/MidiClock.h"

#include <cstdint>

// The MIDI side's clock read once for each message (and for each cycle, between messages): the
// notes of a chord, its pad event and what the capture keeps of them share one time, and a hit
// reads the clock once however many notes it sends. A timed note moves the source and this
// clock with it, so what is captured of it has its own time. Whoever runs the cycle moves it on
// (the chain of stages). [CYCLE]
class MessageClock : public MidiClock {
public:
    explicit MessageClock(MidiClock& source);

    // A new message, or a new cycle, is handled: the next now() reads the source again.
    void next() { _read = false; }
    std::uint64_t now() const override;
    double rate() const override { return _source.rate(); }
    std::uint64_t cycleEnd() const override { return _source.cycleEnd(); }
    // The source moves, and now() is where it went (on JACK a frame may not go back).
    void moveTo(std::uint64_t time) override;
    void wakeAt(std::uint64_t time) override { _source.wakeAt(time); }

private:
    MidiClock& _source;
    mutable std::uint64_t _time;
    mutable bool _read;
};
