// The arpeggiator alone, on a real note account, a stand-in clock and an output that stamps each
// message with the clock's time; the tempo is a real Tempo on the same clock.
#include "midi/Arpeggiator.h"

#include "AllocationCount.h"
#include "RecordingStages.h"
#include "TestPlaySettings.h"
#include "midi/NoteTracker.h"
#include "midi/Tempo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Message = stages::TimedSender::Message;
using Messages = std::vector<Message>;
using Style = PlaySettings::Style;
using Rate = PlaySettings::Rate;

PlaySettings arp(
    Style style, unsigned int octaves = 1, unsigned int gate = 80, Rate rate = Rate::EIGHTH)
{
    return playStyle(style, 25, rate, gate, octaves);
}

class ArpeggiatorTest : public testing::Test {
protected:
    ArpeggiatorTest()
    {
        for (unsigned int i = 0; i < 16; ++i)
            tracker.addSource();
    }
    // Everything the arpeggio does before limit, at its own time.
    void playUntil(std::uint64_t limit)
    {
        while (arpeggiator.due() < limit) {
            clock.time = arpeggiator.due();
            arpeggiator.act(clock.time);
        }
        clock.time = limit;
    }
    void hit(unsigned int source, std::vector<int> notes, const PlaySettings& settings,
        std::uint64_t at, unsigned char velocity = 100)
    {
        playUntil(at);
        arpeggiator.hit(source, 0, velocity, notes.data(), notes.size(), settings, at);
    }
    void release(unsigned int source, std::uint64_t at)
    {
        playUntil(at);
        arpeggiator.release(source, false);
    }
    // A MIDI clock at time, as the shaping stage hands it on.
    void clockAt(std::uint64_t time)
    {
        playUntil(time);
        const bool following = tempo.following();
        if (tempo.clock(time) || following != tempo.following())
            arpeggiator.tempoChanged(time);
        else
            arpeggiator.clock(time);
    }
    // The notes turned on so far, and when.
    std::vector<int> ons() const
    {
        std::vector<int> notes;
        for (const Message& m : output.sent)
            if (m.bytes[0] == 0x90)
                notes.push_back(m.bytes[1]);
        return notes;
    }
    std::vector<std::uint64_t> onTimes() const
    {
        std::vector<std::uint64_t> times;
        for (const Message& m : output.sent)
            if (m.bytes[0] == 0x90)
                times.push_back(m.time);
        return times;
    }

    stages::SteppingClock clock;
    stages::TimedSender output { clock };
    NoteTracker tracker { output };
    Tempo tempo { clock };
    Arpeggiator arpeggiator { tracker, tempo };
};

} // namespace

TEST_F(ArpeggiatorTest, EachStyleOrdersTheNotesItsOwnWay)
{
    struct Row {
        const char* what;
        Style style;
        unsigned int octaves;
        std::vector<int> chord;
        std::vector<int> played;
    };
    const Row rows[] = {
        { "up", Style::ARP_UP, 1, { 67, 60, 64 }, { 60, 64, 67, 60, 64, 67, 60 } },
        { "down", Style::ARP_DOWN, 1, { 60, 64, 67 }, { 67, 64, 60, 67, 64, 60, 67 } },
        { "up and down, ends once", Style::ARP_UPDOWN, 1, { 60, 64, 67 },
            { 60, 64, 67, 64, 60, 64, 67 } },
        { "over two octaves", Style::ARP_UP, 2, { 60, 64, 67 }, { 60, 64, 67, 72, 76, 79, 60 } },
        { "three octaves down, the top folded away", Style::ARP_DOWN, 3, { 100, 112 },
            { 124, 112, 100, 124, 112, 100, 124 } },
        { "equal pitches once", Style::ARP_UP, 1, { 60, 72, 60, 72 },
            { 60, 72, 60, 72, 60, 72, 60 } },
        { "one note", Style::ARP_UPDOWN, 1, { 62 }, { 62, 62, 62, 62, 62, 62, 62 } },
        { "two notes up and down", Style::ARP_UPDOWN, 1, { 62, 69 },
            { 62, 69, 62, 69, 62, 69, 62 } },
    };
    for (const Row& row : rows) {
        output.sent.clear();
        const std::uint64_t start = clock.time + 100000;
        hit(0, row.chord, arp(row.style, row.octaves), start);
        playUntil(start + 6 * 12000 + 1);
        EXPECT_EQ(ons(), row.played) << row.what;
        release(0, start + 6 * 12000 + 2);
        EXPECT_TRUE(tracker.silent()) << row.what;
    }
}

// Step k starts exactly round(k x step) after the hit, for hundreds of steps and at rates and
// tempos whose step is no whole number of frames; each note sounds gate per cent of its step.
TEST_F(ArpeggiatorTest, StepsFallOnTheHitsOwnGridWithoutDriftAndNotesLastTheirGate)
{
    struct Row {
        double rate;
        unsigned int tempo;
        Rate step;
        unsigned int gate;
    };
    const Row rows[] = { { 48000, 12000, Rate::EIGHTH, 80 },
        { 44100, 9700, Rate::EIGHTH_TRIPLET, 50 }, { 96000, 17300, Rate::SIXTEENTH_TRIPLET, 10 },
        { 48000, 30000, Rate::THIRTY_SECOND, 100 } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rate);
        clock.units = row.rate;
        tempo.internal(row.tempo);
        output.sent.clear();
        const double step
            = PlaySettings::clocksPerStep(row.step) * 60.0 / (row.tempo / 100.0) / 24 * row.rate;
        const std::uint64_t start = clock.time + 12345;
        hit(1, { 60, 63, 67 }, arp(Style::ARP_UP, 1, row.gate, row.step), start);
        playUntil(start + static_cast<std::uint64_t>(300.5 * step));
        release(1, clock.time);
        const std::vector<std::uint64_t> times = onTimes();
        ASSERT_EQ(times.size(), 301u);
        for (std::size_t k = 0; k < times.size(); ++k)
            ASSERT_EQ(times[k], start + static_cast<std::uint64_t>(std::llround(k * step))) << k;
        // Each off at its gate, or just before the next on (the same time, earlier).
        for (std::size_t i = 0; i + 2 < output.sent.size(); i += 2) {
            const Message& on = output.sent[i];
            const Message& off = output.sent[i + 1];
            ASSERT_EQ(on.bytes[0], 0x90);
            ASSERT_EQ(off.bytes[0], 0x80);
            ASSERT_EQ(off.bytes[1], on.bytes[1]);
            const double length = static_cast<double>(output.sent[i + 2].time - on.time);
            EXPECT_EQ(off.time - on.time,
                static_cast<std::uint64_t>(std::llround(length * row.gate / 100.0)));
        }
        EXPECT_TRUE(tracker.silent());
    }
}

// A pad that joins adds its notes from the next step, and the notes continue after the last one
// played; a pad that leaves takes its notes from the next step; the last release stops the
// arpeggio and its note at once. Each note has the velocity of the latest pad holding it.
TEST_F(ArpeggiatorTest, PadsJoinAndLeaveFromTheNextStepAndTheLastReleaseStopsAtOnce)
{
    hit(0, { 60, 64, 67 }, arp(Style::ARP_UP), 0, 100);
    playUntil(12000 + 1); // C, E
    hit(1, { 62, 64, 65 }, arp(Style::ARP_DOWN), 13000, 50);
    playUntil(4 * 12000 + 1); // F G C
    release(0, 4 * 12000 + 100);
    playUntil(7 * 12000 + 1); // D E F
    const std::vector<int> expected = { 60, 64, 65, 67, 60, 62, 64, 65 };
    EXPECT_EQ(ons(), expected) << "the first hit's style (up) stays";
    std::vector<unsigned char> velocities;
    for (const Message& m : output.sent)
        if (m.bytes[0] == 0x90)
            velocities.push_back(m.bytes[2]);
    const std::vector<unsigned char> expectedVelocities = { 100, 100, 50, 100, 100, 50, 50, 50 };
    EXPECT_EQ(velocities, expectedVelocities) << "E is the later pad's";

    output.sent.clear();
    release(1, 7 * 12000 + 500);
    EXPECT_EQ(output.sent, Messages({ { 7 * 12000 + 500, { 0x80, 65, 0 } } }));
    EXPECT_FALSE(arpeggiator.running());
    playUntil(20 * 12000);
    EXPECT_EQ(output.sent.size(), 1u);
    EXPECT_TRUE(tracker.silent());
}

TEST_F(ArpeggiatorTest, ALeavingPadsOwnNoteEndsAtOnceWhenToldSoAndRetunedNotesPlayNext)
{
    hit(0, { 60, 64, 67 }, arp(Style::ARP_UP), 0);
    hit(1, { 72 }, arp(Style::ARP_UP), 10);
    playUntil(12000 + 1);
    EXPECT_EQ(ons(), std::vector<int>({ 60, 64 }));
    output.sent.clear();
    arpeggiator.release(0, true);
    EXPECT_EQ(output.sent, Messages({ { 12001, { 0x80, 64, 0 } } }));
    playUntil(2 * 12000 + 1);
    arpeggiator.retune(1, std::vector<int>({ 74, 77 }).data(), 2);
    playUntil(4 * 12000 + 1);
    EXPECT_EQ(ons(), std::vector<int>({ 72, 74, 77 })) << "after 72: the next above it, 74";
    arpeggiator.release(1, false);
    EXPECT_TRUE(tracker.silent());
}

TEST_F(ArpeggiatorTest, TempoAndRateChangesApplyFromTheNextStep)
{
    PlaySettings settings = arp(Style::ARP_UP);
    hit(0, { 60, 64, 67 }, settings, 0);
    playUntil(12000 + 1);
    tempo.internal(6000);
    arpeggiator.tempoChanged(clock.time);
    playUntil(12000 + 2 * 24000 + 1);
    settings.rate = Rate::QUARTER;
    arpeggiator.settings(settings, clock.time);
    playUntil(12000 + 2 * 24000 + 2 * 48000 + 1);
    const std::vector<std::uint64_t> expected = { 0, 12000, 36000, 60000, 108000, 156000 };
    EXPECT_EQ(onTimes(), expected);
}

// While MIDI clock is followed, step k starts at the (k x clocks per step)-th clock after the
// hit, however the clocks are spaced; a note's gate is its step as the clock runs now. When the
// clock stops, the internal tempo takes over one step after the last.
TEST_F(ArpeggiatorTest, OnMidiClockStepsFallOnClockCountsAndFollowTheClockAtOnce)
{
    std::uint64_t at = 0;
    for (int i = 0; i < 30; ++i, at += 1000)
        clockAt(at);
    ASSERT_TRUE(tempo.following());
    hit(0, { 60, 64, 67 }, arp(Style::ARP_UP, 1, 50, Rate::SIXTEENTH), at - 500);
    std::vector<std::uint64_t> clocks;
    // Six clocks a step: three at 1000 frames, then faster, then slower.
    for (int i = 0; i < 36; ++i) {
        at += i < 12 ? 1000 : (i < 24 ? 500 : 1500);
        clockAt(at);
        clocks.push_back(at);
    }
    const std::vector<std::uint64_t> times = onTimes();
    ASSERT_EQ(times.size(), 7u);
    EXPECT_EQ(times[0], 29500u);
    for (std::size_t k = 1; k < times.size(); ++k)
        EXPECT_EQ(times[k], clocks[k * 6 - 1]) << k;
    // The gate: half a step at the clock's mean interval of the moment.
    EXPECT_EQ(output.sent[1].time - output.sent[0].time, 3000u);

    // The clock stops: half a second later the internal tempo (the last measured) takes over.
    const std::uint64_t last = at;
    ASSERT_TRUE(tempo.check(last + 24000));
    arpeggiator.tempoChanged(last + 24000);
    const double step = 6 * tempo.clockUnits();
    playUntil(last + 24000 + static_cast<std::uint64_t>(2.5 * step));
    const std::vector<std::uint64_t> after = onTimes();
    ASSERT_EQ(after.size(), 10u);
    EXPECT_EQ(after[7], last + 24000) << "the step that was due meanwhile, at once";
    EXPECT_EQ(after[8], last + 24000 + static_cast<std::uint64_t>(std::llround(step)));
    arpeggiator.release(0, false);
    EXPECT_TRUE(tracker.silent());
}

TEST_F(ArpeggiatorTest, AtFullGateOnClockTheNextClockStepEndsTheNote)
{
    std::uint64_t at = 0;
    for (int i = 0; i < 3; ++i, at += 1000)
        clockAt(at);
    hit(0, { 60, 67 }, arp(Style::ARP_UP, 1, 100, Rate::THIRTY_SECOND), at);
    for (int i = 0; i < 9; ++i, at += 1000)
        clockAt(at);
    const Messages expected = { { 3000, { 0x90, 60, 100 } }, { 5000, { 0x80, 60, 0 } },
        { 5000, { 0x90, 67, 100 } }, { 8000, { 0x80, 67, 0 } }, { 8000, { 0x90, 60, 100 } },
        { 11000, { 0x80, 60, 0 } }, { 11000, { 0x90, 67, 100 } } };
    EXPECT_EQ(output.sent, expected);
}

TEST_F(ArpeggiatorTest, ClearForgetsWithoutSending)
{
    hit(0, { 60, 64 }, arp(Style::ARP_UP), 0);
    output.sent.clear();
    arpeggiator.clear();
    EXPECT_FALSE(arpeggiator.running());
    EXPECT_EQ(arpeggiator.due(), UINT64_MAX);
    EXPECT_TRUE(output.sent.empty());
}
