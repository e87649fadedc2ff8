/*
 * Pins down the table of degrees that may follow each root, and that callers get references to
 * lists that stay put.
 */
#include "stat/map/TonalMap.h"

#include <gtest/gtest.h>

#include <vector>

TEST(TonalMapTest, everyRootListsItsSuccessorsStartingWithItself)
{
    // The index counts roots from 0 but the entries are degrees from 1, so index 6 holds { 7, 1 }.
    const std::vector<unsigned int> expected[7] = {
        { 1, 3, 4, 6, 2, 5 },
        { 2, 5, 7 },
        { 3, 4, 6 },
        { 4, 1, 2, 5, 7 },
        { 5, 6, 1 },
        { 6, 4, 2 },
        { 7, 1 },
    };
    TonalMap map;
    for (unsigned int i = 0; i < 7; ++i) {
        EXPECT_EQ(map.getSuggestion(i), expected[i]) << "root " << i + 1;
        // Stops the test here, since front() on an empty list is undefined.
        ASSERT_FALSE(map.getSuggestion(i).empty());
        EXPECT_EQ(map.getSuggestion(i).front(), i + 1);
    }
}

TEST(TonalMapTest, repeatedCallsHandOutTheSameUnchangedList)
{
    TonalMap map;
    SuggestMap& asMap = map;
    const std::vector<unsigned int>& first = asMap.getSuggestion(6);
    const std::vector<unsigned int> copy = first;
    map.getSuggestion(0);
    const std::vector<unsigned int>& second = asMap.getSuggestion(6);
    // Equal addresses show that no list is rebuilt between calls.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second, copy);
    EXPECT_NE(&map.getSuggestion(0), &map.getSuggestion(1));
}

TEST(TonalMapDeathTest, indexSevenStops)
{
    TonalMap map;
    EXPECT_DEATH(map.getSuggestion(7), "i < _suggestionMap.size\\(\\)");
}
