/*
 * Checks PitchSet against std::set as the reference, for neighbour searches, membership and
 * shifts, and then its union and range limit.
 */
#include "midi/PitchSet.h"

#include <gtest/gtest.h>

#include <set>

// Against a plain set, across both halves of the 128 bits and at every edge.
TEST(PitchSetTest, AboveBelowAndShiftsAgreeWithAPlainSet)
{
    for (const std::set<int>& plain :
        { std::set<int> {}, std::set<int> { 0 }, std::set<int> { 127 },
            std::set<int> { 0, 63, 64, 127 }, std::set<int> { 5, 40, 62, 65, 90, 126 } }) {
        PitchSet set;
        for (int p : plain)
            set.add(static_cast<unsigned int>(p));
        EXPECT_EQ(set.empty(), plain.empty());
        // Starts and ends two outside the range, so searches from beyond either edge must work
        // too: above(-2) finds the lowest pitch, and -1 means there is none.
        for (int p = -2; p <= 129; ++p) {
            const auto up = plain.upper_bound(p);
            EXPECT_EQ(set.above(p), up == plain.end() ? -1 : *up) << p;
            const auto down = plain.lower_bound(p);
            EXPECT_EQ(set.below(p), down == plain.begin() ? -1 : *std::prev(down)) << p;
            EXPECT_EQ(set.has(p), plain.count(p) == 1) << p;
        }
        // 63, 64 and 65 surround the boundary between the halves. Shifting by 64 moves 63 to 127
        // and drops 64, and 128 must leave the set empty.
        for (unsigned int shift : { 0u, 1u, 12u, 36u, 63u, 64u, 65u, 127u, 128u }) {
            const PitchSet moved = set.shifted(shift);
            for (int p = 0; p < 128; ++p)
                EXPECT_EQ(moved.has(p),
                    p >= static_cast<int>(shift) && plain.count(p - static_cast<int>(shift)) == 1)
                    << shift << " " << p;
        }
    }
    PitchSet a, b;
    a.add(3);
    b.add(100);
    a |= b;
    EXPECT_EQ(a.lowest(), 3);
    EXPECT_EQ(a.highest(), 100);
    a.add(128);
    EXPECT_EQ(a.highest(), 100) << "outside the range: not added";
}
