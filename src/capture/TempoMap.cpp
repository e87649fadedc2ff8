/*
 * Keeps the tempo as a list of changes in time order that always holds at least one entry.
 * Internal tempi go straight into the list; readings of a MIDI clock pass a threshold first, and
 * one that comes too early is held aside. Lookups work on a copy of the list with that held move
 * added, so asking never settles it.
 */
#include "capture/TempoMap.h"

#include <algorithm>
#include <cmath>

TempoMap::TempoMap(double rate, double bpm)
    : _rate(rate)
{
    _changes.push_back({ 0, bpm });
}

// At 120 beats a minute and a rate of 1000 a beat is 500 units.
std::uint64_t TempoMap::beatAfterLast() const
{
    const Change& last = _changes.back();
    return last.time + static_cast<std::uint64_t>(std::llround(60.0 / last.bpm * _rate));
}

void TempoMap::keep(const Change& change)
{
    // A time before the last change is moved up to it, which keeps the list in order.
    const std::uint64_t time = std::max(change.time, _changes.back().time);
    // Two changes at one time, or a tempo set at the very start: the later one holds.
    if (time == _changes.back().time)
        _changes.back().bpm = change.bpm;
    else if (change.bpm != _changes.back().bpm)
        _changes.push_back({ time, change.bpm });
}

void TempoMap::tempo(std::uint64_t time, double bpm, bool fromClock)
{
    // Put this way round, the test turns away NaN as well as zero and negative values.
    if (!(bpm > 0.0))
        return;
    if (!fromClock) {
        // A tempo set directly overrules a clock move still waiting.
        _waiting.reset();
        keep({ time, bpm });
        return;
    }
    // A move that waited for its beat to pass, and it has.
    if (_waiting && time >= beatAfterLast()) {
        // The move counts from the end of its beat, not from this reading: 125 told at 200, with
        // the beat ending at 500 and the next reading at 700, is kept at 500. The reading is then
        // weighed against 125.
        keep({ std::max(_waiting->time, beatAfterLast()), _waiting->bpm });
        _waiting.reset();
    }
    // Measured from the tempo kept, not the last reading, so a slow drift still counts once it
    // adds up: from 120, 120.4 is ignored and 120.5 is not.
    if (std::fabs(bpm - _changes.back().bpm) < CLOCK_STEP_BPM) {
        // Back near the tempo kept: nothing moved after all.
        _waiting.reset();
        return;
    }
    if (time >= beatAfterLast()) {
        _waiting.reset();
        keep({ time, bpm });
        return;
    }
    _waiting = Change { time, bpm };
}

std::vector<TempoMap::Change> TempoMap::all() const
{
    std::vector<Change> kept(_changes.begin(), _changes.end());
    if (_waiting) {
        const Change due { std::max(_waiting->time, beatAfterLast()), _waiting->bpm };
        if (due.time == kept.back().time && kept.size() > 1)
            kept.back().bpm = due.bpm;
        else
            kept.push_back(due);
    }
    return kept;
}

// A time before the oldest change held gets that change's tempo.
double TempoMap::at(std::uint64_t time) const
{
    double bpm = _changes.front().bpm;
    for (const Change& change : all())
        if (change.time <= time)
            bpm = change.bpm;
    return bpm;
}

std::vector<TempoMap::Change> TempoMap::changes(std::uint64_t from, std::uint64_t to) const
{
    std::vector<Change> between;
    // A change exactly at from is left out, since at(from) already includes it.
    for (const Change& change : all())
        if (change.time > from && change.time <= to)
            between.push_back(change);
    return between;
}

void TempoMap::forgetBefore(std::uint64_t time)
{
    // The oldest goes once the next is in force at time: with changes at 0, 100 and 200, time 150
    // drops just the first.
    while (_changes.size() > 1 && _changes[1].time <= time)
        _changes.pop_front();
}
