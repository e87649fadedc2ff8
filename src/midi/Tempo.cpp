/*
 * Measures the tempo of incoming MIDI clock from a ring of recent times, and gives the internal
 * tempo while none is followed. In clock(), the second time of a run starts the following; check()
 * ends it once timeout() is reached, and clock() calls check() before it stores a new time.
 */
#include "midi/Tempo.h"

#include "midi/PlayState.h"

#include <cstdint>

Tempo::Tempo(const MidiClock& clock)
    : _clock(clock)
    , _internal(PlayState::DEFAULT_TEMPO)
    , _following(false)
    , _clocks(0)
    , _times {}
    , _stamps(0)
    , _next(0)
{
}

void Tempo::internal(unsigned int hundredths)
{
    _internal = PlayState::clampTempo(hundredths / 100.0);
}

bool Tempo::clock(std::uint64_t time)
{
    // A clock after a silence starts a new measure (the internal tempo took over meanwhile).
    check(time);
    if (_stamps > 0) {
        // _next is the slot to be written next, so the newest time lies just before it, around the
        // ring's end if need be.
        const std::uint64_t last = _times[(_next + _times.size() - 1) % _times.size()];
        if (time < last || time - last > TIMEOUT_SECONDS * _clock.rate())
            _stamps = 0;
    }
    _times[_next] = time;
    _next = (_next + 1) % _times.size();
    if (_stamps < _times.size())
        ++_stamps;
    if (_following) {
        ++_clocks;
        return false;
    }
    if (_stamps < 2)
        return false;
    _following = true;
    _clocks = 0;
    return true;
}

bool Tempo::check(std::uint64_t time)
{
    if (!_following || time < timeout())
        return false;
    // bpm() has to be read before _following is cleared: the internal tempo then carries on at the
    // speed the clock last had.
    _internal = PlayState::clampTempo(bpm());
    _following = false;
    _stamps = 0;
    return true;
}

std::uint64_t Tempo::timeout() const
{
    if (!_following)
        return UINT64_MAX;
    const std::uint64_t last = _times[(_next + _times.size() - 1) % _times.size()];
    return last + static_cast<std::uint64_t>(TIMEOUT_SECONDS * _clock.rate());
}

double Tempo::clockUnits() const
{
    if (!_following)
        return 60.0 / (_internal / 100.0) / PlaySettings::CLOCKS_PER_QUARTER * _clock.rate();
    const std::uint64_t last = _times[(_next + _times.size() - 1) % _times.size()];
    const std::uint64_t first = _times[(_next + _times.size() - _stamps) % _times.size()];
    // Times of 0, 1000 and 2100 span two intervals, which makes 1050 units. The floor of 1 keeps
    // bpm() from dividing by zero when the times coincide.
    const double units = static_cast<double>(last - first) / (_stamps - 1);
    return units < 1.0 ? 1.0 : units;
}

double Tempo::bpm() const
{
    if (!_following)
        return _internal / 100.0;
    return 60.0 * _clock.rate() / (clockUnits() * PlaySettings::CLOCKS_PER_QUARTER);
}

unsigned int Tempo::hundredths() const
{
    if (!_following)
        return _internal;
    const double value = bpm() * 100.0 + 0.5;
    return value >= 65535.0 ? 65535u : static_cast<unsigned int>(value);
}
