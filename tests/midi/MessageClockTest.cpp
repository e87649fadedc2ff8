#include "midi/MessageClock.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Counts its reads; each one a unit later.
class CountingClock : public MidiClock {
public:
    std::uint64_t now() const override { return ++reads; }
    double rate() const override { return 1000.0; }
    mutable std::uint64_t reads = 0;
};

} // namespace

// Within one message every now() is the same time, read once; the next message reads afresh.
TEST(MessageClockTest, readsTheClockOnceAMessage)
{
    CountingClock source;
    MessageClock clock(source);
    EXPECT_EQ(source.reads, 0u) << "read before anyone asked";
    EXPECT_EQ(clock.now(), 1u);
    EXPECT_EQ(clock.now(), 1u);
    clock.next();
    EXPECT_EQ(source.reads, 1u);
    EXPECT_EQ(clock.now(), 2u);
    EXPECT_EQ(clock.now(), 2u);
    EXPECT_EQ(clock.rate(), 1000.0);
}

namespace {

// Goes where it is moved, but never before its last place (as JACK's frames).
class MovingClock : public MidiClock {
public:
    std::uint64_t now() const override { return at; }
    double rate() const override { return 48000.0; }
    void moveTo(std::uint64_t time) override { at = std::max(at, time); }
    std::uint64_t at = 100;
};

} // namespace

// A timed note moves the clock: now() is where the source went, also within one message, so
// what is captured of the note has its own time.
TEST(MessageClockTest, aMoveIsReadAtOnce)
{
    MovingClock source;
    MessageClock clock(source);
    EXPECT_EQ(clock.now(), 100u);
    clock.moveTo(130);
    EXPECT_EQ(clock.now(), 130u);
    clock.moveTo(120);
    EXPECT_EQ(clock.now(), 130u) << "a frame does not go back";
}
