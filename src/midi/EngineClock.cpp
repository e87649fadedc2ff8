/*
 * Readings and moves branch on the client pointer, so times taken before jack() changes it are in
 * other units than later ones.
 */
#include "midi/EngineClock.h"

#include "midi/JackMidiClient.h"
#include "midi/MidiThread.h"

#include <chrono>

EngineClock::EngineClock(MidiThread& thread)
    : _jack(nullptr)
    , _thread(thread)
{
}

std::uint64_t EngineClock::now() const
{
    if (_jack)
        return _jack->now();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

double EngineClock::rate() const
{
    return _jack ? _jack->sampleRate() : 1e6;
}

std::uint64_t EngineClock::cycleEnd() const
{
    // Without cycles the end is one microsecond past now, so a time equal to now() still falls
    // before it.
    return _jack ? _jack->cycleEnd() : now() + 1;
}

void EngineClock::moveTo(std::uint64_t time)
{
    if (_jack)
        _jack->moveTo(time);
}

void EngineClock::wakeAt(std::uint64_t time)
{
    if (!_jack && _thread.running())
        _thread.wakeAt(time);
}
