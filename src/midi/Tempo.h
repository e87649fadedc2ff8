#pragma once

#include "midi/MidiClock.h"

#include <array>
#include <cstdint>

// The tempo the arpeggios play at: the internal one (20 to 300 beats a minute), or, while MIDI
// clock (F8) arrives on the input, the clock's: the mean of its last 24 intervals. When no clock
// has come for TIMEOUT_SECONDS, the internal tempo takes over at the last measured one. Times are
// the MIDI side's clock (frames on JACK).
// Threads (midi/Threads.h): [CYCLE]. Allocates nothing.
class Tempo {
public:
    static constexpr double TIMEOUT_SECONDS = 0.5;
    static constexpr unsigned int INTERVALS = 24;

    explicit Tempo(const MidiClock& clock);

    // The internal tempo in hundredths (clamped to 20 to 300 beats a minute).
    void internal(unsigned int hundredths);
    unsigned int internal() const { return _internal; }
    // One MIDI clock at time. True when the clock is followed from this one on.
    bool clock(std::uint64_t time);
    // At time: true when the clock stopped long enough ago and the internal tempo took over
    // now, at the last measured tempo.
    bool check(std::uint64_t time);
    // When check() would let the internal tempo take over; UINT64_MAX while it plays.
    std::uint64_t timeout() const;

    bool following() const { return _following; }
    // The tempo that plays now, in beats a minute, and in hundredths (at most 655.35).
    double bpm() const;
    unsigned int hundredths() const;
    // Clocks that came while the clock was followed, counted from the first.
    std::uint64_t clocks() const { return _clocks; }
    // Clock units in one MIDI clock (24 a quarter note) at the tempo that plays now.
    double clockUnits() const;

private:
    const MidiClock& _clock;
    unsigned int _internal;
    bool _following;
    std::uint64_t _clocks;
    // The arrival of the last clocks, oldest first once the ring is full.
    std::array<std::uint64_t, INTERVALS + 1> _times;
    unsigned int _stamps;
    unsigned int _next;
};
