#pragma once

#include <array>

// Tempo from taps: the mean interval of the last taps, up to TAPS of them, each within WINDOW
// seconds of the one before (a longer pause starts a new count). Times in seconds of any clock
// that only moves on. Used on the GUI side for Tab and on the MIDI side for a control's taps;
// each owner's thread only. Allocates nothing.
class TapTempo {
public:
    static constexpr unsigned int TAPS = 4;
    static constexpr double WINDOW = 2.0;

    // A tap at seconds: the tempo the taps give now, in hundredths of a beat a minute clamped to
    // 20 to 300; 0 while this tap is the first of its count.
    unsigned int tap(double seconds);
    // The next tap starts a new count.
    void reset() { _count = 0; }

private:
    std::array<double, TAPS> _taps {};
    unsigned int _count = 0;
};
