#include "key/KeyState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The GUI thread toggles play mode and steps key and mode while the MIDI input thread reads them.
TEST(KeyStatePlayModeStressTest, flagKeyAndModeAreSafeToReadFromAnotherThread)
{
    KeyState* state = KeyState::INSTANCE();
    std::atomic<bool> done { false };
    std::thread reader([&] {
        while (!done.load()) {
            [[maybe_unused]] volatile bool play = state->playMode();
            const ScaleMode* mode = state->mode();
            ASSERT_NE(mode, nullptr);
            ASSERT_GE(state->key(), 0);
            ASSERT_LE(state->key(), 11);
        }
    });
    for (int i = 0; i < 20000; ++i) {
        state->playMode(i % 2 == 0);
        if (i % 100 == 0) {
            state->key(i / 100 % 12);
            state->mode(static_cast<ScaleModeName>(i / 100 % 4));
        }
    }
    done.store(true);
    reader.join();
    state->playMode(false);
    state->key(0);
    state->mode(MAJOR);
}
