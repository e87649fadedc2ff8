#pragma once

#include "capture/TempoMap.h"

#include <cstdint>
#include <vector>

// Times of the MIDI side's clock as ticks of a Standard MIDI File, through the tempo map: tick 0
// at start, each tempo change at the tick nearest to it, and each time at the tick nearest to it
// as a reader of the file counts time, with the file's own tempo values, from the last change
// before it. Each tick is computed from the absolute time, so rounding never adds up: every time
// lands within half a tick of where it was played. A value, on the thread that made it.
class TickMap {
public:
    static constexpr unsigned int TICKS_PER_QUARTER = 960;

    struct Tempo {
        std::uint64_t tick;
        // As the file holds it.
        std::uint32_t microsPerQuarter;
    };

    // The tempo in force at start, and the changes after it up to end.
    TickMap(const TempoMap& tempo, std::uint64_t start, std::uint64_t end);

    // Times before the start are at tick 0.
    std::uint64_t tick(std::uint64_t time) const;
    // The first at tick 0, then each change at its tick, in order.
    std::vector<Tempo> tempi() const;

    // A tempo event's value: microseconds a quarter note, within what three bytes hold.
    static std::uint32_t microsPerQuarter(double bpm);

private:
    struct Segment {
        // Where the tempo starts: the clock's time, and the tick a reader places it at, with
        // the seconds from tick 0 that reader counts there.
        std::uint64_t time;
        std::uint64_t tick;
        double seconds;
        std::uint32_t microsPerQuarter;
        double secondsPerTick;
    };

    double seconds(std::uint64_t time) const;

    double _rate;
    std::uint64_t _start;
    std::vector<Segment> _segments;
};
