/*
 * Turns a scale degree into semitones above the root, going on by octaves past the seventh degree.
 */
#include "music/scale/ScaleMode.h"

#include <cassert>

ScaleMode::ScaleMode(ScaleModeName name, const char* label, const std::array<int, 7>& offsets)
    : _name(name)
    , _label(label)
    , _offsets(offsets.begin(), offsets.end())
{
    _offsets.push_back(12);
}

int ScaleMode::scaleToNote(unsigned int i) const
{
    assert(i > 0);
    assert(_offsets.size() == 8);
    // Degree 10 in major: 9 / 7 is one octave and 9 % 7 is index 2, so 12 + 4 = 16.
    return static_cast<int>((i - 1) / 7) * 12 + _offsets[(i - 1) % 7];
}
