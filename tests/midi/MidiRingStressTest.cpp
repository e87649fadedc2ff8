#include "midi/MidiRing.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// One producer and one consumer thread, as the GUI thread and JACK's cycle use it: every message
// arrives once, whole and in order, however the two interleave.
TEST(MidiRingStressTest, producerAndConsumerThreadsLoseAndReorderNothing)
{
    MidiRing ring(1024);
    constexpr std::uint32_t COUNT = 200000;
    std::thread producer([&] {
        unsigned char bytes[12];
        for (std::uint32_t n = 0; n < COUNT; ++n) {
            const std::size_t size = 1 + n % 12;
            for (std::size_t i = 0; i < size; ++i)
                bytes[i] = static_cast<unsigned char>(n + i);
            while (!ring.push(n, bytes, size))
                std::this_thread::yield();
        }
    });
    std::uint32_t expected = 0;
    bool whole = true;
    std::uint32_t firstBad = 0;
    // Drains all of them even after a fault, so the producer never waits for room for ever.
    while (expected < COUNT) {
        MidiRing::Message m;
        if (!ring.front(m)) {
            std::this_thread::yield();
            continue;
        }
        bool ok = m.time == expected && m.size == 1 + expected % 12;
        for (std::size_t i = 0; i < m.size && ok; ++i)
            ok = m.bytes[i] == static_cast<unsigned char>(expected + i);
        if (!ok && whole) {
            whole = false;
            firstBad = expected;
        }
        ring.pop();
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(whole) << "message " << firstBad;
    EXPECT_EQ(expected, COUNT);
    EXPECT_TRUE(ring.empty());
}
