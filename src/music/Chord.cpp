/*
 * Keeps a chord's degrees sorted as they are added, so that root() finds the lowest at the front;
 * copying and assigning both go through copy().
 */
#include "music/Chord.h"

#include <algorithm>
#include <cassert>

Chord::Chord()
    : _octave(4)
    , _voicing(Voicing::ROOT)
{
}

Chord::Chord(const Chord& other)
    : Chord()
{
    copy(other);
}

Chord& Chord::operator=(const Chord& other)
{
    copy(other);
    return *this;
}

// A new field has to be added here and in clear(), or copies and cleared chords lose track of it.
void Chord::copy(const Chord& other)
{
    _octave = other._octave;
    _label = other._label;
    _scaleValues = other._scaleValues;
    _voicing = other._voicing;
    _mode = other._mode;
}

void Chord::clear()
{
    _scaleValues.clear();
    _label.clear();
    _octave = 4;
    _voicing = Voicing::ROOT;
    _mode.reset();
}

void Chord::addScaleValue(unsigned int i)
{
    assert(i > 0);
    // After any equal degrees: ascending, in linear time.
    const int value = static_cast<int>(i);
    _scaleValues.insert(std::upper_bound(_scaleValues.begin(), _scaleValues.end(), value), value);
}

void Chord::octave(int i)
{
    assert(i > 0);
    _octave = i;
}

void Chord::voicing(Voicing v)
{
    _voicing = v;
}

int Chord::root() const
{
    assert(!_scaleValues.empty());
    // Shifting by one around the modulo keeps degree 7 at 7 and folds 8 to 1.
    return ((_scaleValues.front() - 1) % 7) + 1;
}

int Chord::compare(const Chord& other) const
{
    // Repeats count per pair: degrees 1 3 5 against 1 8 give 2.
    int shared = 0;
    for (int a : _scaleValues)
        for (int b : other._scaleValues)
            shared += (a % 7 == b % 7) ? 1 : 0;
    return shared;
}
