/*
 * Averages the recent taps into a tempo: taps at 0, 0.5 and 1 second give an interval of 0.5, so
 * 120 beats a minute.
 */
#include "midi/TapTempo.h"

#include "midi/PlayState.h"

unsigned int TapTempo::tap(double seconds)
{
    // A tap no later than the last also starts over, which keeps the interval above zero.
    if (_count > 0 && !(seconds - _taps[_count - 1] <= WINDOW && seconds > _taps[_count - 1]))
        _count = 0;
    if (_count == TAPS) {
        for (unsigned int i = 1; i < TAPS; ++i)
            _taps[i - 1] = _taps[i];
        --_count;
    }
    _taps[_count++] = seconds;
    if (_count < 2)
        return 0;
    const double interval = (_taps[_count - 1] - _taps[0]) / (_count - 1);
    return PlayState::clampTempo(60.0 / interval);
}
