/*
 * Runs one producer thread against one consumer on a CaptureTap to show that messages cross intact
 * and in order. Each message's number is its clock time and also determines its bytes, so the
 * consumer can check a message without any data shared with the producer.
 */
#include "midi/CaptureTap.h"

#include "RecordingStages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The MIDI side keeps a million messages, system exclusive among them, while the GUI thread
// drains them at once: each comes out whole and in order, or is counted as dropped; none is
// both, none comes twice.
TEST(CaptureTapStressTest, aProducerAndAConsumerThreadLoseAndReorderNothing)
{
    stages::ManualClock clock;
    CaptureTap tap(clock);
    constexpr std::uint64_t COUNT = 1000000;
    std::atomic<bool> done { false };
    std::thread midi([&] {
        for (std::uint64_t n = 1; n <= COUNT; ++n) {
            clock.time = n;
            if (n % 97 == 0) {
                // Both data bytes stay below 0x80, as system exclusive requires. For n = 97, b is
                // 0x61 and the next byte 0x34.
                const unsigned char b = static_cast<unsigned char>(n & 0x7F);
                const unsigned char sysex[]
                    = { 0xF0, 0x7D, b, static_cast<unsigned char>(b ^ 0x55), 0xF7 };
                tap.keep(MidiEvent(sysex, sizeof sysex, 0));
            } else {
                // The low 14 bits of n fill the two data bytes: 200 gives 72 and 1.
                tap.keep(MidiEvent(
                    0xB0, static_cast<int>(n & 0x7F), static_cast<int>(n >> 7 & 0x7F), 0));
            }
        }
        done = true;
    });
    std::uint64_t received = 0, last = 0;
    bool whole = true;
    CaptureTap::Message m;
    for (;;) {
        // Read before draining: were it read afterwards, messages kept between the last empty
        // next() and the flag would be left behind.
        const bool finished = done.load();
        while (tap.next(m)) {
            ++received;
            const std::uint64_t n = m.time;
            const unsigned char b = static_cast<unsigned char>(n & 0x7F);
            // Gaps are allowed, since messages may be dropped, but a repeated or earlier number
            // fails.
            const bool ok = n > last
                && (n % 97 == 0 ? m.size == 5 && m.bytes[0] == 0xF0 && m.bytes[2] == b
                            && m.bytes[3] == (b ^ 0x55) && m.bytes[4] == 0xF7
                                : m.size == 3 && m.bytes[0] == 0xB0 && m.bytes[1] == b
                            && m.bytes[2] == (n >> 7 & 0x7F));
            whole = whole && ok;
            last = n;
        }
        if (finished)
            break;
        std::this_thread::yield();
    }
    midi.join();
    EXPECT_TRUE(whole);
    EXPECT_EQ(received + tap.dropped(), COUNT);
    // Guards against passing by dropping nearly everything.
    EXPECT_GT(received, COUNT / 2);
}
