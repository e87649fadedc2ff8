#pragma once

// The scale modes, in the order [ and ] cycle them; each value is also the mode's index in the
// mode factory.
enum ScaleModeName {
    MAJOR = 0,
    MINOR = 1,
    MINOR_H = 2,
    LYDIAN = 3,
    DORIAN = 4,
    PHRYGIAN = 5,
    MIXOLYDIAN = 6,
    LOCRIAN = 7,
    // Melodic minor, ascending.
    MINOR_M = 8
};
