#include "stat/LearnedModel.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

// The MIDI side learns while the GUI side reads the model whole, as the suggestor and the history
// file do: every copy is one the model really was in (no root repeated, no break doubled, no
// root out of range), and the threads share nothing but the model's own atomics.
TEST(LearnedModelStress, TheGuiReadsOnlyWholeStatesWhileTheMidiSideLearns)
{
    LearnedModel model;
    std::atomic<bool> done { false };
    std::thread midi([&] {
        std::mt19937 random(7);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        for (unsigned int n = 0; std::chrono::steady_clock::now() < end; ++n) {
            const unsigned int r = random() % 40;
            if (r == 0)
                model.breakChain();
            else if (r == 1 && n % 97 == 0)
                model.clear();
            else
                model.observe(r % 7);
            // About the pace of a busy player's chords and faster: a few thousand a second.
            if (n % 8 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        done.store(true);
    });
    const std::array<std::uint32_t, 49> table {};
    long reads = 0;
    while (!done.load()) {
        const LearnedModel::State state = model.state();
        ASSERT_LE(state.history.size(), LearnedModel::HISTORY);
        for (std::size_t i = 0; i < state.history.size(); ++i) {
            ASSERT_LE(state.history[i], LearnedModel::BREAK);
            if (i > 0) {
                ASSERT_NE(state.history[i], state.history[i - 1]) << "a torn copy at " << i;
            }
        }
        std::array<float, 7> p {};
        model.strengths(static_cast<unsigned int>(reads % 7), table, p);
        float total = 0.0f;
        for (float v : p) {
            ASSERT_GE(v, 0.0f);
            total += v;
        }
        ASSERT_NEAR(total, 1.0f, 1e-4f);
        ++reads;
    }
    midi.join();
    EXPECT_GT(reads, 100);
}
