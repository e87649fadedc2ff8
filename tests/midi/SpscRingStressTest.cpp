#include "midi/SpscRing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

namespace {

struct Record {
    std::uint32_t n;
    std::uint32_t check;
};

} // namespace

// One producer and one consumer thread, as the GUI and the MIDI side use the command and pad
// event rings: every record arrives once, whole and in order, and a full ring refuses instead of
// overwriting.
TEST(SpscRingStressTest, producerAndConsumerThreadsLoseAndReorderNothing)
{
    SpscRing<Record, 64> ring;
    constexpr std::uint32_t COUNT = 200000;
    std::uint32_t refused = 0;
    std::thread producer([&] {
        for (std::uint32_t n = 0; n < COUNT; ++n) {
            std::size_t size = 0;
            while (!ring.push({ n, ~n }, size)) {
                EXPECT_EQ(size, 64u);
                ++refused;
                std::this_thread::yield();
            }
            EXPECT_GE(size, 1u);
            EXPECT_LE(size, 64u);
        }
    });
    std::uint32_t expected = 0;
    std::uint32_t bad = 0;
    while (expected < COUNT) {
        Record r {};
        if (!ring.pop(r)) {
            std::this_thread::yield();
            continue;
        }
        bad += (r.n != expected || r.check != ~expected) ? 1 : 0;
        ++expected;
    }
    producer.join();
    EXPECT_EQ(bad, 0u);
    EXPECT_TRUE(ring.empty());
    EXPECT_GT(refused, 0u) << "the ring never filled: the test proves less than it says";
}
