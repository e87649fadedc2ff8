/*
 * Lays ticks over clock time as a run of segments, each with one tempo. The constructor places
 * each segment from the one before it; tick() finds the segment a time falls in and counts from
 * there, and tempi() hands out the same segments as tempo events. Both rest on the whole
 * microseconds the file stores, so the ticks agree with a reader's count.
 */
#include "capture/TickMap.h"

#include <algorithm>
#include <cmath>

namespace {

// 500000 microseconds a quarter note make a tick of about 0.52 ms.
double secondsPerTick(std::uint32_t microsPerQuarter)
{
    return microsPerQuarter / 1e6 / TickMap::TICKS_PER_QUARTER;
}

} // namespace

std::uint32_t TickMap::microsPerQuarter(double bpm)
{
    const double micros = std::round(60e6 / bpm);
    // Limited before the cast, as a double out of range has no defined conversion. 120 beats a
    // minute give 500000; tempi below about 3.58 all get the upper limit.
    return static_cast<std::uint32_t>(std::clamp(micros, 1.0, 16777215.0));
}

TickMap::TickMap(const TempoMap& tempo, std::uint64_t start, std::uint64_t end)
    : _rate(tempo.rate())
    , _start(start)
{
    const std::uint32_t first = microsPerQuarter(tempo.at(start));
    _segments.push_back({ start, 0, 0.0, first, secondsPerTick(first) });
    for (const TempoMap::Change& change : tempo.changes(start, end)) {
        const std::uint32_t micros = microsPerQuarter(change.bpm);
        Segment& last = _segments.back();
        // Tempi that round to the same stored value need no event of their own.
        if (micros == last.microsPerQuarter)
            continue;
        // At 120 beats a minute from the start, a change one second in falls on tick 1920.
        const double exact
            = last.tick + (seconds(change.time) - last.seconds) / last.secondsPerTick;
        // The last tick may have been rounded up past its clock time, so a change right after it
        // could otherwise land before it.
        const std::uint64_t tick
            = std::max(last.tick, static_cast<std::uint64_t>(std::llround(exact)));
        // Two changes within one tick: the later one holds there.
        if (tick == last.tick) {
            last.microsPerQuarter = micros;
            last.secondsPerTick = secondsPerTick(micros);
            continue;
        }
        // The seconds are taken from the rounded tick, not the clock, so the next segment makes up
        // for this one's rounding instead of adding to it.
        const double at
            = last.seconds + static_cast<double>(tick - last.tick) * last.secondsPerTick;
        _segments.push_back({ change.time, tick, at, micros, secondsPerTick(micros) });
    }
}

double TickMap::seconds(std::uint64_t time) const
{
    // The subtraction is unsigned and would wrap for a time before the start.
    return time <= _start ? 0.0 : static_cast<double>(time - _start) / _rate;
}

std::uint64_t TickMap::tick(std::uint64_t time) const
{
    if (time <= _start)
        return 0;
    // The last segment that starts at or before time.
    auto after = std::upper_bound(_segments.begin(), _segments.end(), time,
        [](std::uint64_t t, const Segment& segment) { return t < segment.time; });
    const Segment& segment = *(after - 1);
    const double exact = (seconds(time) - segment.seconds) / segment.secondsPerTick;
    // Just after a change its reader's time may lie a little ahead: never before the change.
    return segment.tick + static_cast<std::uint64_t>(std::max(0.0, std::round(exact)));
}

std::vector<TickMap::Tempo> TickMap::tempi() const
{
    std::vector<Tempo> list;
    for (const Segment& segment : _segments)
        list.push_back({ segment.tick, segment.microsPerQuarter });
    return list;
}
