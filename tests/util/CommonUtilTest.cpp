/*
 * Checks the CommonUtil helpers and compareValues() against tables of expected results: Roman
 * numerals, colour mixing and the ranking of unsigned values. The ranking is tested twice, with
 * small hand-written cases and with generated input compared to a direct count. Several cases use
 * values above the signed 32-bit range, where signed arithmetic would give another answer.
 */
#include "util/CommonUtil.h"
#include "util/IndexedValue.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CommonUtilTest, romanNumerals)
{
    const char* upper[] = { "O", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X" };
    const char* lower[] = { "o", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x" };
    for (unsigned int n = 0; n <= 10; ++n) {
        EXPECT_EQ(CommonUtil::numToRoman(n, false), upper[n]);
        EXPECT_EQ(CommonUtil::numToRoman(n, true), lower[n]);
    }
    // 11 is the first number past the table; 4000000000 would turn negative as a signed 32-bit int
    // and slip past a check of the upper bound alone.
    for (unsigned int n : { 11u, 12u, 4000000000u }) {
        EXPECT_EQ(CommonUtil::numToRoman(n, false), "Out-of-bounds");
        EXPECT_EQ(CommonUtil::numToRoman(n, true), "Out-of-bounds");
    }
}

TEST(CommonUtilTest, mixColorsTruncatesClampsAndIsOpaque)
{
    const QColor idle(192, 192, 192), hit(127, 0, 0);
    struct Case {
        QColor a, b;
        float t;
        QColor mixed;
    };
    // Channels are cut, not rounded: 192 + (127 - 192) * 0.5 = 159.5 gives 159, and 255 * 0.999 =
    // 254.7 gives 254. A t outside 0 to 1 acts as the nearer end, and alpha comes out as 255 even
    // from inputs of 40 and 0.
    const Case cases[] = {
        { idle, hit, 0.5f, QColor(159, 96, 96) },
        { idle, hit, 0.0f, idle },
        { idle, hit, 1.0f, hit },
        { idle, hit, 1.5f, hit },
        { idle, hit, -1.0f, idle },
        { idle, QColor(0, 127, 0), 0.5f, QColor(96, 159, 96) },
        { QColor(10, 20, 30, 40), QColor(200, 100, 50, 0), 0.75f, QColor(152, 80, 45, 255) },
        { QColor(0, 0, 0), QColor(255, 255, 255), 0.999f, QColor(254, 254, 254) },
    };
    for (const Case& c : cases) {
        const QColor mixed = CommonUtil::mixColors(c.a, c.b, c.t);
        EXPECT_EQ(mixed.rgba(), c.mixed.rgba())
            << "t " << c.t << " gave " << mixed.red() << "," << mixed.green() << "," << mixed.blue()
            << "," << mixed.alpha();
    }
}

TEST(CommonUtilTest, sortDataRanksWithTiesInInputOrder)
{
    struct Case {
        std::vector<unsigned int> values, ranks;
    };
    // ranks[i] is the place of values[i] in ascending order, not the index of the i-th smallest.
    // In { 5, 5, 1 } the 1 gets rank 0 and the two fives get 1 and 2, in input order.
    const Case cases[] = {
        { { 30, 10, 20 }, { 2, 0, 1 } },
        { { 5, 5, 1 }, { 1, 2, 0 } },
        { { 0, 0, 0, 0, 0, 0, 0 }, { 0, 1, 2, 3, 4, 5, 6 } },
        { { 4000000000u, 1, 2147483648u }, { 2, 0, 1 } },
        { { 7 }, { 0 } },
    };
    for (const Case& c : cases) {
        const std::vector<unsigned int> input = c.values;
        // No case has a rank of 99, so an entry left unwritten shows up.
        std::vector<unsigned int> ranks(c.values.size(), 99);
        CommonUtil::sortData(
            c.values.data(), ranks.data(), static_cast<unsigned int>(c.values.size()));
        EXPECT_EQ(ranks, c.ranks);
        EXPECT_EQ(c.values, input);
    }
    // With a count of zero nothing may be written, and the null input must not matter.
    unsigned int untouched = 99;
    CommonUtil::sortData(nullptr, &untouched, 0);
    EXPECT_EQ(untouched, 99u);
}

// Both the small in-place ranking and the large one agree with the definition of a stable rank:
// the values below, plus the equal values earlier in the input.
TEST(CommonUtilTest, sortDataMatchesStableRankOnEitherSideOfTheInPlaceLimit)
{
    for (unsigned int n : { 2u, 7u, 49u, 64u, 65u, 200u }) {
        std::vector<unsigned int> values(n);
        unsigned int seed = n;
        for (unsigned int& v : values) {
            seed = seed * 1103515245u + 12345u;
            // Only the values 0 to 8 occur, so ties are certain from ten entries up. The seed
            // depends on n alone, which makes a failure repeatable.
            v = (seed >> 16) % 9;
        }
        std::vector<unsigned int> ranks(n, 999);
        CommonUtil::sortData(values.data(), ranks.data(), n);
        for (unsigned int i = 0; i < n; ++i) {
            unsigned int expected = 0;
            for (unsigned int j = 0; j < n; ++j)
                expected += values[j] < values[i] || (values[j] == values[i] && j < i);
            EXPECT_EQ(ranks[i], expected) << "n " << n << " entry " << i;
        }
    }
}

TEST(CommonUtilTest, compareValuesIsUnsigned)
{
    EXPECT_TRUE(compareValues({ 1, 9 }, { 4000000000u, 0 }));
    // Equal values compare false although the second members differ: the order is strict and the
    // index does not break ties.
    EXPECT_FALSE(compareValues({ 5, 0 }, { 5, 1 }));
}
