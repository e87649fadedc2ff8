#include "capture/TickMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

const double RATE = 48000.0;

// Where a reader of the file places a tick: through the tempo events at their ticks.
double readerSeconds(const std::vector<TickMap::Tempo>& tempi, std::uint64_t tick)
{
    double seconds = 0;
    for (std::size_t i = 0; i < tempi.size(); ++i) {
        const std::uint64_t to
            = i + 1 < tempi.size() && tempi[i + 1].tick < tick ? tempi[i + 1].tick : tick;
        if (to <= tempi[i].tick)
            break;
        seconds += (to - tempi[i].tick) * (tempi[i].microsPerQuarter / 1e6 / 960.0);
    }
    return seconds;
}

} // namespace

TEST(TickMapTest, microsecondsAQuarterAsTheFileHoldsThem)
{
    EXPECT_EQ(TickMap::microsPerQuarter(120.0), 500000u);
    EXPECT_EQ(TickMap::microsPerQuarter(90.0), 666667u);
    EXPECT_EQ(TickMap::microsPerQuarter(150.0), 400000u);
    EXPECT_EQ(TickMap::microsPerQuarter(1.0), 16777215u);
}

// At one tempo a tick is a fixed time: 120 BPM is 1920 ticks a second; before the start is 0.
TEST(TickMapTest, oneTempoIsOneTickRate)
{
    TempoMap tempo(RATE);
    const TickMap ticks(tempo, 48000, 48000 * 100);
    EXPECT_EQ(ticks.tick(0), 0u);
    EXPECT_EQ(ticks.tick(48000), 0u);
    EXPECT_EQ(ticks.tick(48000 + 25), 1u);
    EXPECT_EQ(ticks.tick(48000 * 2), 1920u);
    EXPECT_EQ(ticks.tick(48000 * 61 + 12), 115200u);
    ASSERT_EQ(ticks.tempi().size(), 1u);
    EXPECT_EQ(ticks.tempi()[0].microsPerQuarter, 500000u);
}

// Ten minutes of 90 and 150 BPM changing every few seconds (and twice within one tick): every
// time lands within half a tick of where the file's reader places its tick, at the end as at the
// start; nothing adds up.
TEST(TickMapTest, tenMinutesOfTempoChangesNeverDrift)
{
    TempoMap tempo(RATE, 90.0);
    std::mt19937 random(7);
    std::uint64_t at = 0;
    for (int i = 0; at < 600 * 48000; ++i) {
        at += 48000 + random() % (5 * 48000);
        tempo.tempo(at, i % 2 == 0 ? 150.0 : 90.0, false);
        if (i == 10)
            tempo.tempo(at + 3, 120.0, false);
    }
    const TickMap ticks(tempo, 0, 600 * 48000);
    const std::vector<TickMap::Tempo> tempi = ticks.tempi();
    ASSERT_GT(tempi.size(), 100u);
    for (std::size_t i = 1; i < tempi.size(); ++i)
        ASSERT_GT(tempi[i].tick, tempi[i - 1].tick);
    double worstTicks = 0, worstSeconds = 0;
    for (std::uint64_t time = 0; time < 600 * 48000; time += 4801) {
        const std::uint64_t tick = ticks.tick(time);
        const double secondsPerTick = (TickMap::microsPerQuarter(tempo.at(time)) / 1e6) / 960.0;
        const double error = std::fabs(readerSeconds(tempi, tick) - time / RATE);
        worstTicks = std::max(worstTicks, error / secondsPerTick);
        worstSeconds = std::max(worstSeconds, error);
    }
    // Half a tick of rounding, and the tick of a tempo change itself rounded once; well within
    // a millisecond.
    EXPECT_LE(worstTicks, 1.0);
    EXPECT_LT(worstSeconds, 0.001);
}
