#pragma once

#include "music/Chord.h"

#include <initializer_list>
#include <string>

// A chord of the given degrees, octave and label, as the tests write them.
inline Chord chordOf(
    std::initializer_list<unsigned int> degrees, int octave = 4, const std::string& label = "")
{
    Chord chord;
    for (unsigned int degree : degrees)
        chord.addScaleValue(degree);
    chord.octave(octave);
    chord.label() = label;
    return chord;
}
