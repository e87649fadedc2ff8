#include "capture/TempoMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Milliseconds: a beat at 120 BPM is 500 units.
const double RATE = 1000.0;

std::string listed(const std::vector<TempoMap::Change>& changes)
{
    std::string text;
    for (const TempoMap::Change& c : changes)
        text += std::to_string(c.time) + "@" + std::to_string(static_cast<int>(c.bpm * 10)) + " ";
    return text;
}

} // namespace

// Each step tells the map a tempo; the row says which changes the map then holds (time @ tenths
// of a BPM). An internal tempo keeps every change; MIDI clock keeps a move of half a BPM or
// more, at most once a beat of the tempo kept last, a move within the beat counting from its end.
TEST(TempoMapTest, keepsInternalChangesAndClockMovesOfHalfABpmAtMostOnceABeat)
{
    struct Step {
        std::uint64_t time;
        double bpm;
        bool clock;
        const char* changes;
    };
    const Step steps[] = {
        { 0, 90.0, false, "" },
        { 1000, 90.0, false, "" },
        { 2000, 150.0, false, "2000@1500 " },
        { 2000, 140.0, false, "2000@1400 " },
        // Clock: within half a BPM of 140 is no move.
        { 3000, 140.4, true, "2000@1400 " },
        { 3100, 140.6, true, "2000@1400 3100@1406 " },
        // A beat at 140.6 is 427 ms: a move at 3300 waits until 3527.
        { 3300, 145.0, true, "2000@1400 3100@1406 3527@1450 " },
        // A later reading within the beat replaces the waiting one.
        { 3400, 146.0, true, "2000@1400 3100@1406 3527@1460 " },
        { 3600, 146.2, true, "2000@1400 3100@1406 3527@1460 " },
        // Back near the tempo kept last: what waited is gone.
        { 3700, 146.3, true, "2000@1400 3100@1406 3527@1460 " },
        { 3800, 140.8, true, "2000@1400 3100@1406 3527@1460 3938@1408 " },
        { 3850, 146.0, true, "2000@1400 3100@1406 3527@1460 " },
        // The internal tempo again: every change, at once.
        { 3900, 120.0, false, "2000@1400 3100@1406 3527@1460 3900@1200 " },
    };
    TempoMap map(RATE);
    EXPECT_EQ(map.at(0), TempoMap::DEFAULT_BPM);
    for (const Step& step : steps) {
        map.tempo(step.time, step.bpm, step.clock);
        EXPECT_EQ(listed(map.changes(0, 100000)), step.changes)
            << "after " << step.bpm << " at " << step.time;
    }
    EXPECT_EQ(map.at(0), 90.0);
    EXPECT_EQ(map.at(2999), 140.0);
    EXPECT_EQ(map.at(3526), 140.6);
    EXPECT_EQ(map.at(3899), 146.0);
    EXPECT_EQ(map.at(5000), 120.0);
    EXPECT_EQ(listed(map.changes(3100, 3900)), "3527@1460 3900@1200 ");
}

// What no time from a point on needs goes; the tempo in force there stays.
TEST(TempoMapTest, forgetsOnlyWhatCameBefore)
{
    TempoMap map(RATE, 100.0);
    map.tempo(1000, 110.0, false);
    map.tempo(2000, 120.0, false);
    map.tempo(3000, 130.0, false);
    map.forgetBefore(2500);
    EXPECT_EQ(map.at(2500), 120.0);
    EXPECT_EQ(map.at(3000), 130.0);
    EXPECT_EQ(listed(map.changes(2500, 4000)), "3000@1300 ");
}
