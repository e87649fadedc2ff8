/*
 * Checks the note queue through its public calls alone, on one thread: entries go in with
 * scattered or falling times and must come out by time, with ties in push order. Each test
 * reserves room before it pushes, because a push uses up a place promised earlier. The later tests
 * cover the limits of that promise and removal from the middle of the queue.
 */
#include "midi/NoteQueue.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

NoteQueue::Entry at(std::uint64_t time, std::uint8_t note)
{
    NoteQueue::Entry entry;
    entry.time = time;
    entry.note = note;
    return entry;
}

} // namespace

TEST(NoteQueueTest, PopsInTimeOrderAndEqualTimesInTheOrderQueued)
{
    NoteQueue queue;
    std::mt19937 random(7);
    std::vector<std::pair<std::uint64_t, int>> expected;
    ASSERT_TRUE(queue.reserve(3000));
    for (int i = 0; i < 3000; ++i) {
        // Only 200 times for 3000 entries, so many entries tie.
        const std::uint64_t time = random() % 200;
        queue.push(at(time, static_cast<std::uint8_t>(i % 128)));
        expected.push_back({ time, i });
    }
    // A stable sort keeps equal times in push order, which makes it the reference for ties.
    std::stable_sort(expected.begin(), expected.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    EXPECT_EQ(queue.due(), expected.front().first);
    for (const auto& [time, i] : expected) {
        ASSERT_FALSE(queue.empty());
        const NoteQueue::Entry entry = queue.pop();
        EXPECT_EQ(entry.time, time);
        EXPECT_EQ(entry.note, i % 128) << "ties in the order queued";
    }
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.due(), UINT64_MAX);
}

// Room is promised before anything is queued: the queue holds at least 4096 notes, and what it
// promised stays promised however full it gets.
TEST(NoteQueueTest, ReservedRoomIsKeptAndTheRestRefused)
{
    NoteQueue queue;
    static_assert(NoteQueue::CAPACITY >= 4096);
    ASSERT_TRUE(queue.reserve(NoteQueue::CAPACITY - 2));
    // A refused request takes nothing: with 2 places left, 3 fails whole and 2 still fits.
    EXPECT_FALSE(queue.reserve(3));
    EXPECT_TRUE(queue.reserve(2));
    EXPECT_FALSE(queue.reserve(1));
    for (std::size_t i = 0; i < NoteQueue::CAPACITY; ++i)
        queue.push(at(NoteQueue::CAPACITY - i, 0));
    EXPECT_EQ(queue.size(), NoteQueue::CAPACITY);
    EXPECT_EQ(queue.reserved(), 0u);
    EXPECT_FALSE(queue.reserve(1));
    queue.pop();
    EXPECT_TRUE(queue.reserve(1));
    // Given back by hand, so the last reserve doesn't depend on clear() dropping promises.
    queue.unreserve(1);
    queue.clear();
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(queue.reserve(NoteQueue::CAPACITY));
}

TEST(NoteQueueTest, RemovesWhatAPredicateNamesAndKeepsTheRestInOrder)
{
    NoteQueue queue;
    ASSERT_TRUE(queue.reserve(100));
    for (std::uint8_t i = 0; i < 100; ++i) {
        // 7 and 100 share no factor, so the times are 901 to 1000, once each and out of order: i =
        // 15 gives 1000 - 5 = 995.
        NoteQueue::Entry entry = at(1000 - i * 7 % 100, i);
        entry.source = i % 3;
        queue.push(entry);
    }
    EXPECT_EQ(queue.removeIf([](const NoteQueue::Entry& e) { return e.source == 1; }), 33u);
    EXPECT_EQ(queue.size(), 67u);
    std::uint64_t last = 0;
    while (!queue.empty()) {
        const NoteQueue::Entry entry = queue.pop();
        EXPECT_NE(entry.source, 1);
        EXPECT_GE(entry.time, last);
        last = entry.time;
    }
}
