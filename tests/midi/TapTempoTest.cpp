#include "midi/TapTempo.h"

#include <gtest/gtest.h>

// The mean of the last taps, up to four, each within two seconds of the one before.
TEST(TapTempoTest, TheMeanOfTheLastFourTapsWithinTwoSecondsOfEachOther)
{
    struct Tap {
        double at;
        unsigned int tempo;
    };
    const Tap taps[] = {
        { 10.0, 0 }, // the first: no tempo yet
        { 10.5, 12000 }, // 120
        { 11.0, 12000 }, { 11.6, 11250 }, // 1.6 s over 3 intervals
        { 12.1, 11250 }, // the first dropped: the last four, 1.6 s over 3 intervals
        { 14.2, 0 }, // more than 2 s after: a new count
        { 15.2, 6000 }, { 17.3, 0 },
        { 17.3, 0 }, // the same instant again: a new count, not an infinite tempo
    };
    TapTempo tap;
    for (const Tap& t : taps)
        EXPECT_EQ(tap.tap(t.at), t.tempo) << t.at;
}

TEST(TapTempoTest, ClampedToTheTempoRange)
{
    TapTempo tap;
    tap.tap(0.0);
    EXPECT_EQ(tap.tap(0.05), 30000u);
    tap.reset();
    tap.tap(5.0);
    EXPECT_EQ(tap.tap(7.0), 3000u);
}
