#include "midi/MessageClock.h"

#include <gtest/gtest.h>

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
