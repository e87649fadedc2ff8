#include "midi/Shaper.h"

Shaper::Shaper(ChordSink& next)
    : _next(next)
{
}

void Shaper::sound(unsigned int source, const MidiEvent& form, const int* notes, std::size_t count)
{
    _next.sound(source, form, notes, count);
}

bool Shaper::release(unsigned int source, const MidiEvent& form)
{
    return _next.release(source, form);
}

bool Shaper::release(unsigned int source)
{
    return _next.release(source);
}

void Shaper::releaseAll()
{
    _next.releaseAll();
}

void Shaper::silence(bool send)
{
    _next.silence(send);
}
