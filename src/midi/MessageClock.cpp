/*
 * Reads the source lazily, then repeats that value until next() or moveTo().
 */
#include "midi/MessageClock.h"

MessageClock::MessageClock(MidiClock& source)
    : _source(source)
    , _time(0)
    , _read(false)
{
}

std::uint64_t MessageClock::now() const
{
    if (!_read) {
        _time = _source.now();
        _read = true;
    }
    return _time;
}

void MessageClock::moveTo(std::uint64_t time)
{
    _source.moveTo(time);
    _time = _source.now();
    // Otherwise a now() after next() would read the source again.
    _read = true;
}
