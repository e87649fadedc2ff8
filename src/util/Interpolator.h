#pragma once

// A value smoothed towards a target, one step per drawn frame (GUI thread).
struct Interpolator {
    Interpolator(float current, float target, float rate)
        : current(current)
        , target(target)
        , rate(rate)
    {
    }

    // current covers the fraction rate of the remaining distance to target.
    void step() { current = current + (target - current) * rate; }

    float current;
    float target;
    float rate;
};
