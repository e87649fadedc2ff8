#include "midi/Tempo.h"

#include "RecordingStages.h"

#include <gtest/gtest.h>

namespace {

// Clocks every `interval` frames at 48 kHz: 1000 frames is 120 beats a minute.
void clocks(Tempo& tempo, std::uint64_t& at, unsigned int count, std::uint64_t interval)
{
    for (unsigned int i = 0; i < count; ++i) {
        tempo.clock(at);
        at += interval;
    }
}

} // namespace

TEST(TempoTest, InternalUntilTwoClocksComeThenTheMeanOfTheLast24Intervals)
{
    stages::SteppingClock clock;
    Tempo tempo(clock);
    EXPECT_FALSE(tempo.following());
    EXPECT_EQ(tempo.hundredths(), 12000u);
    tempo.internal(9000);
    EXPECT_DOUBLE_EQ(tempo.bpm(), 90.0);
    EXPECT_DOUBLE_EQ(tempo.clockUnits(), 48000.0 * 60 / 90 / 24);
    EXPECT_EQ(tempo.timeout(), UINT64_MAX);

    EXPECT_FALSE(tempo.clock(10000)) << "one clock alone is not a tempo";
    EXPECT_FALSE(tempo.following());
    EXPECT_TRUE(tempo.clock(11250)) << "the second one is followed";
    EXPECT_TRUE(tempo.following());
    EXPECT_NEAR(tempo.bpm(), 48000.0 * 60 / 24 / 1250, 1e-9);
    std::uint64_t at = 12500;
    clocks(tempo, at, 30, 1000);
    EXPECT_NEAR(tempo.bpm(), 120.0, 1e-9) << "the 1250-frame intervals are older than 24";
    EXPECT_EQ(tempo.hundredths(), 12000u);
    EXPECT_EQ(tempo.clocks(), 30u);
    // A change is followed at once, in step with the mean: 12 intervals of 1000 and 12 of 1500.
    clocks(tempo, at, 12, 1500);
    EXPECT_NEAR(tempo.clockUnits(), (12 * 1000.0 + 11 * 1500.0 + 1000.0) / 24, 1e-9);
    EXPECT_EQ(tempo.internal(), 9000u) << "the internal tempo waits";
}

TEST(TempoTest, HalfASecondWithoutClockHandsBackToTheInternalTempoAtTheLastMeasured)
{
    stages::SteppingClock clock;
    Tempo tempo(clock);
    std::uint64_t at = 0;
    clocks(tempo, at, 30, 1225);
    const std::uint64_t last = at - 1225;
    EXPECT_EQ(tempo.timeout(), last + 24000);
    EXPECT_FALSE(tempo.check(last + 23999));
    EXPECT_TRUE(tempo.following());
    EXPECT_TRUE(tempo.check(last + 24000));
    EXPECT_FALSE(tempo.following());
    EXPECT_EQ(tempo.internal(), 9796u) << "48000 * 60 / 24 / 1225 = 97.96";
    EXPECT_FALSE(tempo.check(last + 50000));
    // A clock after the silence measures afresh: one alone follows nothing.
    EXPECT_FALSE(tempo.clock(last + 60000));
    EXPECT_FALSE(tempo.following());
    EXPECT_TRUE(tempo.clock(last + 61000));
    EXPECT_NEAR(tempo.bpm(), 120.0, 1e-9);
}

TEST(TempoTest, AClockAfterALongSilenceLetsTheInternalTempoTakeOverFirst)
{
    stages::SteppingClock clock;
    Tempo tempo(clock);
    std::uint64_t at = 0;
    clocks(tempo, at, 5, 2000);
    EXPECT_TRUE(tempo.following());
    // No cycle looked in between: the clock itself finds the silence.
    EXPECT_FALSE(tempo.clock(at + 100000));
    EXPECT_FALSE(tempo.following());
    EXPECT_EQ(tempo.internal(), 6000u);
}

TEST(TempoTest, TheInternalTempoStaysWithinItsRange)
{
    stages::SteppingClock clock;
    Tempo tempo(clock);
    tempo.internal(1000);
    EXPECT_EQ(tempo.internal(), 2000u);
    tempo.internal(40000);
    EXPECT_EQ(tempo.internal(), 30000u);
    // A clock faster than the range is followed as it is, and handed over clamped.
    std::uint64_t at = 0;
    clocks(tempo, at, 10, 100);
    EXPECT_EQ(tempo.hundredths(), 65535u);
    EXPECT_TRUE(tempo.check(at + 24000));
    EXPECT_EQ(tempo.internal(), 30000u);
}
