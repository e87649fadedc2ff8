#pragma once

#include "music/scale/ScaleModeName.h"

#include <array>
#include <string>
#include <vector>

// A scale mode: the semitone offsets of degrees 1 to 7 (and 12 for the octave) above the root.
// Immutable after construction, so both threads may read it freely.
class ScaleMode {
public:
    // The offsets of degrees 1 to 7; the octave's 12 is added.
    ScaleMode(ScaleModeName name, const char* label, const std::array<int, 7>& offsets);

    // Semitones of 1-based degree i above the root of octave 0 of the scale.
    int scaleToNote(unsigned int i) const;

    ScaleModeName name() const { return _name; }
    const std::string& label() const { return _label; }

private:
    ScaleModeName _name;
    std::string _label;
    std::vector<int> _offsets;
};
