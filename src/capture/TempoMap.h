#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// The tempo over the run, as data: the tempo in force from the start and a change at each time
// it changed, in units of the MIDI side's clock. The conductor track of a saved take is written
// from it. An internal tempo (set or tapped) keeps every change; a tempo that follows MIDI clock
// keeps a move only once it reaches CLOCK_STEP_BPM from the tempo kept last, and at most once a
// beat of it: a move within that beat waits for the beat's end (a later reading replaces it).
// [GUI] only.
class TempoMap {
public:
    static constexpr double DEFAULT_BPM = 120.0;
    static constexpr double CLOCK_STEP_BPM = 0.5;

    struct Change {
        std::uint64_t time;
        double bpm;
    };

    // rate: clock units in a second; bpm: the tempo before any change.
    explicit TempoMap(double rate, double bpm = DEFAULT_BPM);

    // The tempo is bpm from time on (times in order; an earlier one counts as now).
    void tempo(std::uint64_t time, double bpm, bool fromClock);
    // The tempo in force at time.
    double at(std::uint64_t time) const;
    // The changes after from, up to to, oldest first; a clock move still waiting counts from the
    // end of its beat.
    std::vector<Change> changes(std::uint64_t from, std::uint64_t to) const;
    // Forgets the changes that no time from time on needs (the one in force then stays).
    void forgetBefore(std::uint64_t time);
    double rate() const { return _rate; }

private:
    // The changes kept, and the waiting clock move at the time it takes effect.
    std::vector<Change> all() const;
    // The end of the beat that began at the last change kept.
    std::uint64_t beatAfterLast() const;
    void keep(const Change& change);

    double _rate;
    // The first holds from the start (time 0).
    std::deque<Change> _changes;
    std::optional<Change> _waiting;
};
