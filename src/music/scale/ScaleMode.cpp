/*
 * Turns degree numbers into semitones using the offsets that a derived constructor fills in.
 */
#include "music/scale/ScaleMode.h"

#include <cassert>

ScaleMode::ScaleMode(ScaleModeName name, const char* label)
    : _name(name)
    , _label(label)
{
}

ScaleMode::~ScaleMode() = default;

int ScaleMode::scaleToNote(unsigned int i) const
{
    assert(i > 0);
    assert(_offsets.size() == 8);
    // Degree 10 in major: 9 / 7 gives one octave, 9 % 7 picks offset 4, so 12 + 4 = 16.
    return static_cast<int>((i - 1) / 7) * 12 + _offsets[(i - 1) % 7];
}
