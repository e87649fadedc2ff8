// The strummer alone, on a real note account and a stand-in output that stamps each message with
// the stand-in clock's time.
#include "midi/Strummer.h"

#include "AllocationCount.h"
#include "RecordingStages.h"
#include "midi/NoteTracker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Message = stages::TimedSender::Message;
using Messages = std::vector<Message>;

class StrummerTest : public testing::Test {
protected:
    StrummerTest()
    {
        for (unsigned int i = 0; i < 16; ++i)
            tracker.addSource();
    }
    // Everything due before limit, at its own time.
    void playUntil(std::uint64_t limit)
    {
        while (strummer.due() < limit) {
            clock.time = strummer.due();
            strummer.playNext();
        }
        clock.time = limit;
    }
    Messages take()
    {
        Messages taken;
        taken.swap(output.sent);
        return taken;
    }

    stages::SteppingClock clock;
    stages::TimedSender output { clock };
    NoteTracker tracker { output };
    Strummer strummer { tracker };
};

} // namespace

// Note k starts k steps after the hit and ends k steps after the release, lowest first (up) or
// highest first, each pitch once, all at the hit's velocity.
TEST_F(StrummerTest, EachNoteStartsAndEndsItsOwnStepsAfterTheHitAndTheRelease)
{
    const int chord[] = { 67, 60, 64, 72, 60 + 128 };
    clock.time = 1000;
    EXPECT_EQ(strummer.start(0, 0, 90, chord, 5, true, 1000, 1200.0), 0u);
    EXPECT_EQ(take(), Messages({ { 1000, { 0x90, 60, 90 } } })) << "the lowest at once";
    playUntil(3000);
    EXPECT_EQ(take(), Messages({ { 2200, { 0x90, 64, 90 } } }));
    strummer.release(0, 3000);
    EXPECT_EQ(take(), Messages({ { 3000, { 0x80, 60, 0 } } }));
    playUntil(20000);
    const Messages expected = { { 3400, { 0x90, 67, 90 } }, { 4200, { 0x80, 64, 0 } },
        { 4600, { 0x90, 72, 90 } }, { 5400, { 0x80, 67, 0 } }, { 5800, { 0x90, 116, 90 } },
        { 6600, { 0x80, 72, 0 } }, { 7800, { 0x80, 116, 0 } } };
    EXPECT_EQ(take(), expected) << "188 folds to 116 and plays last";
    EXPECT_TRUE(tracker.silent());
}

TEST_F(StrummerTest, DownFromTheHighestAndAQuickTapStillSoundsEveryNote)
{
    const int chord[] = { 60, 64, 67 };
    strummer.start(3, 2, 100, chord, 3, false, 0, 1102.5);
    clock.time = 10;
    strummer.release(3, 10);
    playUntil(10000);
    const Messages expected
        = { { 0, { 0x92, 67, 100 } }, { 10, { 0x82, 67, 0 } }, { 1103, { 0x92, 64, 100 } },
              { 1113, { 0x82, 64, 0 } }, { 2205, { 0x92, 60, 100 } }, { 2215, { 0x82, 60, 0 } } };
    EXPECT_EQ(take(), expected) << "offsets from the hit: round(k x 1102.5), no drift";
    EXPECT_TRUE(tracker.silent());
}

TEST_F(StrummerTest, AStepOfZeroIsABlockChordAndAReleaseAtTheHitsFrameEndsInOrder)
{
    const int chord[] = { 60, 64, 67 };
    clock.time = 500;
    strummer.start(0, 0, 80, chord, 3, true, 500, 0.0);
    EXPECT_EQ(take().size(), 3u);
    strummer.release(0, 500);
    EXPECT_EQ(take().size(), 3u);
    // Released in the hit's own frame: each note still plays, its on before its off.
    clock.time = 900;
    strummer.start(1, 0, 80, chord, 3, true, 900, 240.0);
    strummer.release(1, 900);
    playUntil(2000);
    const Messages expected
        = { { 900, { 0x90, 60, 80 } }, { 900, { 0x80, 60, 0 } }, { 1140, { 0x90, 64, 80 } },
              { 1140, { 0x80, 64, 0 } }, { 1380, { 0x90, 67, 80 } }, { 1380, { 0x80, 67, 0 } } };
    EXPECT_EQ(take(), expected);
    EXPECT_TRUE(tracker.silent());
}

// The latch lets go: what sounds goes off at once, what waits never plays. A later hit of the
// same pad leaves an earlier hit's tail to end on its own.
TEST_F(StrummerTest, EndingTurnsOffWhatSoundsAndDropsWhatWaitsButNotAnEarlierHitsTail)
{
    const int chord[] = { 60, 64, 67, 71 };
    strummer.start(0, 0, 90, chord, 4, true, 0, 1000.0);
    playUntil(1500);
    take();
    strummer.end(0);
    EXPECT_EQ(take(), Messages({ { 1500, { 0x80, 60, 0 } }, { 1500, { 0x80, 64, 0 } } }));
    playUntil(10000);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(strummer.waiting(), 0u);

    strummer.start(1, 0, 90, chord, 4, true, 10000, 1000.0);
    strummer.release(1, 10100);
    strummer.start(1, 0, 70, chord, 4, true, 10200, 1000.0);
    playUntil(30000);
    strummer.release(1, 30000);
    playUntil(40000);
    EXPECT_TRUE(tracker.silent()) << "both hits' notes ended";
    EXPECT_EQ(strummer.waiting(), 0u);
}

// A full queue drops a strum's later notes, counted, and never an off: every note that sounded
// ends, and the queue is whole again afterwards.
TEST_F(StrummerTest, AFullQueueDropsLaterNotesButNeverAnOff)
{
    int chord[128];
    for (int i = 0; i < 128; ++i)
        chord[i] = i;
    std::size_t dropped = 0;
    unsigned int source = 0;
    // Each strum waits for 127 notes on and 127 off: the queue fills within a few dozen pads'
    // worth of hits.
    for (int hit = 0; hit < 40; ++hit, source = (source + 1) % 16) {
        if (strummer.holds(source))
            strummer.release(source, 0);
        dropped += strummer.start(source, 0, 90, chord, 128, hit % 2 == 0, 0, 100.0);
    }
    EXPECT_GT(dropped, 0u);
    for (unsigned int s = 0; s < 16; ++s)
        strummer.release(s, 1);
    playUntil(1000000);
    EXPECT_TRUE(tracker.silent()) << "an off was lost";
    EXPECT_EQ(strummer.waiting(), 0u);
    take();
    EXPECT_EQ(strummer.start(0, 0, 90, chord, 128, true, 2000000, 100.0), 0u);
}

TEST_F(StrummerTest, CancelForgetsEverythingOfTheSourceAndClearEverything)
{
    const int chord[] = { 60, 64, 67 };
    strummer.start(0, 0, 90, chord, 3, true, 0, 1000.0);
    strummer.start(1, 0, 90, chord, 3, true, 0, 1000.0);
    strummer.cancel(0);
    EXPECT_FALSE(strummer.holds(0));
    EXPECT_EQ(strummer.waiting(), 2u);
    strummer.clear();
    EXPECT_EQ(strummer.waiting(), 0u);
    EXPECT_FALSE(strummer.holds(1));
}

namespace {

class Discard : public MidiSender {
public:
    bool send(const MidiEvent&) override { return true; }
};

} // namespace

TEST(StrummerAllocationTest, AllocatesNothing)
{
    Discard output;
    NoteTracker tracker(output);
    for (unsigned int i = 0; i < 16; ++i)
        tracker.addSource();
    Strummer strummer(tracker);
    const auto playUntil = [&](std::uint64_t limit) {
        while (strummer.due() < limit)
            strummer.playNext();
    };
    const int chord[] = { 60, 64, 67, 71 };
    strummer.start(0, 0, 90, chord, 4, true, 0, 10.0);
    strummer.release(0, 5);
    playUntil(100);
    allocation::count = 0;
    allocation::counting = true;
    for (std::uint64_t t = 1000; t < 200000; t += 1000) {
        const unsigned int source = static_cast<unsigned int>(t / 1000 % 16);
        strummer.start(source, 0, 90, chord, 4, true, t, 100.0);
        playUntil(t + 150);
        strummer.release(source, t + 150);
        playUntil(t + 999);
    }
    allocation::counting = false;
    EXPECT_EQ(allocation::count.load(), 0u);
    EXPECT_TRUE(tracker.silent());
}
