/*
 * Checks the MIDI ring on one thread: messages go in with a number as their time and a byte
 * pattern, and come out through a helper that peeks, copies and pops. One test sends 500 messages
 * through a small ring and matches each against its running number. The other fills a ring exactly
 * and probes what it refuses.
 */
#include "midi/MidiRing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Steps of 7 make neighbouring bytes differ, so a shifted copy shows. The sum wraps at 256: size 3
// with seed 250 gives 250, 1, 8.
Bytes numbered(std::size_t size, unsigned char seed)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(seed + i * 7);
    return bytes;
}

// Copies before the pop gives up the message's place. On an empty ring it returns false and leaves
// time and bytes as they were.
bool popInto(MidiRing& ring, std::uint32_t& time, Bytes& bytes)
{
    MidiRing::Message m;
    if (!ring.front(m))
        return false;
    time = m.time;
    bytes.assign(m.bytes, m.bytes + m.size);
    ring.pop();
    return true;
}

} // namespace

// Messages of every length, many times round a small ring: each comes out whole, in order, with
// its time, and a message that does not fit is refused without harm to what is queued.
TEST(MidiRingTest, messagesComeOutWholeAndInOrderAcrossTheWrap)
{
    MidiRing ring(128);
    const std::size_t sizes[] = { 1, 2, 3, 3, 6, 17, 1, 40, 3, 2 };
    std::uint32_t sent = 0, received = 0;
    for (int round = 0; round < 50; ++round) {
        for (std::size_t size : sizes) {
            const Bytes bytes = numbered(size, static_cast<unsigned char>(sent));
            // Full: drain the oldest until the same message fits, checking each.
            while (!ring.push(sent, bytes.data(), bytes.size())) {
                std::uint32_t time = 0;
                Bytes got;
                // This assert also ends the loop: an emptied ring that still refused would be
                // retried for ever.
                ASSERT_TRUE(popInto(ring, time, got)) << "an empty ring refused " << size;
                ASSERT_EQ(time, received);
                ASSERT_EQ(got, numbered(got.size(), static_cast<unsigned char>(received)));
                ++received;
            }
            ++sent;
        }
        // Up to two messages stay behind, so the next round starts on a ring still in use.
        while (ring.size() > 2) {
            std::uint32_t time = 0;
            Bytes got;
            ASSERT_TRUE(popInto(ring, time, got));
            ASSERT_EQ(time, received);
            ASSERT_EQ(got, numbered(got.size(), static_cast<unsigned char>(received)));
            ++received;
        }
    }
    std::uint32_t time = 0;
    Bytes got;
    while (popInto(ring, time, got)) {
        EXPECT_EQ(time, received);
        EXPECT_EQ(got, numbered(got.size(), static_cast<unsigned char>(received)));
        ++received;
    }
    EXPECT_EQ(received, sent);
    EXPECT_TRUE(ring.empty());
    EXPECT_EQ(ring.size(), 0u);
}

TEST(MidiRingTest, fullRingRefusesAndKeepsWhatItHolds)
{
    MidiRing ring(64);
    const Bytes big = numbered(56, 1);
    EXPECT_TRUE(ring.push(1, big.data(), big.size()));
    const Bytes one { 0xF8 };
    EXPECT_FALSE(ring.push(2, one.data(), one.size()));
    EXPECT_EQ(ring.size(), 1u);
    const Bytes tooBig = numbered(57, 2);
    std::uint32_t time = 0;
    Bytes got;
    ASSERT_TRUE(popInto(ring, time, got));
    EXPECT_EQ(time, 1u);
    EXPECT_EQ(got, big);
    // The ring is empty by now, so the size itself is refused: 56 bytes fit a ring of 64, 57 do
    // not.
    EXPECT_FALSE(ring.push(3, tooBig.data(), tooBig.size()));
    EXPECT_TRUE(ring.empty());
    EXPECT_FALSE(popInto(ring, time, got));
}
