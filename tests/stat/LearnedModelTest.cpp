#include "stat/LearnedModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

namespace {

using Strengths = std::array<float, 7>;
using Table = std::array<std::uint32_t, 49>;

// Observes 1-based roots; 0 breaks the chain. The order-1 table is kept as the pad statistics
// keep it (entry 7 x to + from, repeats and all), from the same hits.
struct Player {
    LearnedModel model;
    Table table {};
    unsigned int previous = 7;

    void play(std::initializer_list<unsigned int> roots)
    {
        for (unsigned int root : roots) {
            if (root == 0) {
                model.breakChain();
                previous = 7;
                continue;
            }
            if (previous < 7)
                ++table[7 * (root - 1) + previous];
            previous = root - 1;
            model.observe(root - 1);
        }
    }
    void repeat(std::initializer_list<unsigned int> roots, int times)
    {
        for (int i = 0; i < times; ++i)
            play(roots);
    }
    Strengths after(unsigned int root)
    {
        Strengths p {};
        model.strengths(root - 1, table, p);
        return p;
    }
};

// The 1-based degrees from likeliest to least likely (ties by degree).
std::vector<unsigned int> ranking(const Strengths& p)
{
    std::vector<unsigned int> degrees { 1, 2, 3, 4, 5, 6, 7 };
    std::stable_sort(degrees.begin(), degrees.end(),
        [&](unsigned int a, unsigned int b) { return p[a - 1] > p[b - 1]; });
    return degrees;
}

float sum(const Strengths& p)
{
    float total = 0.0f;
    for (float v : p)
        total += v;
    return total;
}

} // namespace

TEST(LearnedModel, BeforeAnythingIsPlayedItSuggestsTheTonalTable)
{
    Player player;
    // The table after V lists VI and I (and V itself, which is no change).
    const Strengths p = player.after(5);
    EXPECT_FLOAT_EQ(p[4], 0.0f) << "no change is no suggestion";
    EXPECT_NEAR(sum(p), 1.0f, 1e-5f);
    const std::vector<unsigned int> top = ranking(p);
    EXPECT_EQ(std::vector<unsigned int>(top.begin(), top.begin() + 2),
        (std::vector<unsigned int> { 1, 6 }));
    EXPECT_GT(p[0], 5.0f * p[1]) << "a degree the table does not list stays well behind";
}

TEST(LearnedModel, ItFollowsTheLoopBeingPlayedOverTheHabit)
{
    Player player;
    // A long habit of I -> IV, then a new song that loops I V VI IV.
    player.repeat({ 1, 4 }, 60);
    player.play({ 0 });
    player.repeat({ 1, 5, 6, 4 }, 4);
    player.play({ 1 });
    EXPECT_EQ(ranking(player.after(1))[0], 5u) << "the song's I goes to V";
    // The held chord is not the last one played: only what followed it counts, and the habit
    // weighs in.
    EXPECT_EQ(ranking(player.after(4))[0], 1u);
}

TEST(LearnedModel, LongerContextsTellApartWhatOneRootCannot)
{
    Player player;
    // After I, the song goes to IV when it came from V, and to VI when it came from II.
    player.repeat({ 5, 1, 4, 2, 1, 6 }, 6);
    player.play({ 5, 1 });
    EXPECT_EQ(ranking(player.after(1))[0], 4u);
    player.play({ 4, 2, 1 });
    EXPECT_EQ(ranking(player.after(1))[0], 6u);
}

TEST(LearnedModel, RepeatsAndBreaksAreNoChanges)
{
    Player player;
    player.play({ 1, 1, 1, 4, 4, 0, 0, 5, 0 });
    const LearnedModel::State state = player.model.state();
    const std::vector<std::uint8_t> expected { 0, 3, LearnedModel::BREAK, 4, LearnedModel::BREAK };
    EXPECT_EQ(state.history, expected);
    // I IV | V: no pair of roots in a row within one chain yet.
    EXPECT_EQ(std::count(state.pairs.begin(), state.pairs.end(), 0u), 343);
    player.play({ 1, 4, 5 });
    EXPECT_EQ(player.model.state().pairs[49 * 0 + 7 * 3 + 4], 1u) << "I IV -> V";
}

TEST(LearnedModel, TheHistoryKeepsTheLatestRootsOnly)
{
    Player player;
    for (unsigned int i = 0; i < LearnedModel::HISTORY + 10; ++i)
        player.play({ 1 + (i % 2) * 3 });
    const LearnedModel::State state = player.model.state();
    ASSERT_EQ(state.history.size(), LearnedModel::HISTORY);
    EXPECT_EQ(state.history.back(), (LearnedModel::HISTORY + 9) % 2 == 0 ? 0 : 3);
    EXPECT_EQ(state.pairs[49 * 0 + 7 * 3 + 0] + state.pairs[49 * 3 + 7 * 0 + 3],
        LearnedModel::HISTORY + 8)
        << "the pair counts keep everything";
}

TEST(LearnedModel, ARestoredStateSuggestsAsTheOriginal)
{
    Player player;
    player.repeat({ 1, 6, 2, 5 }, 5);
    player.play({ 1, 6 });
    Player copy;
    copy.table = player.table;
    ASSERT_TRUE(copy.model.restore(player.model.state()));
    EXPECT_EQ(copy.model.state().history, player.model.state().history);
    EXPECT_EQ(copy.after(6), player.after(6));
    EXPECT_EQ(copy.after(3), player.after(3));
}

TEST(LearnedModel, AStateOutOfRangeIsRefusedAndChangesNothing)
{
    Player player;
    player.play({ 1, 4 });
    const LearnedModel::State before = player.model.state();
    LearnedModel::State bad;
    bad.history = { 0, 8 };
    EXPECT_FALSE(player.model.restore(bad));
    bad.history.assign(LearnedModel::HISTORY + 1, 0);
    EXPECT_FALSE(player.model.restore(bad));
    EXPECT_EQ(player.model.state().history, before.history);
}

TEST(LearnedModel, ClearForgetsEverything)
{
    Player player;
    player.repeat({ 1, 4 }, 10);
    Player fresh;
    player.model.clear();
    player.table = {};
    EXPECT_TRUE(player.model.state().history.empty());
    EXPECT_EQ(player.after(1), fresh.after(1));
}
