#pragma once

#include "key/KeyState.h"
#include "key/KeyStateListener.h"

#include <vector>

// The key state singleton outlives every test: each one that changes it starts and ends here,
// in C major and edit mode.
inline void resetKeyState()
{
    KeyState::INSTANCE()->key(0);
    KeyState::INSTANCE()->mode(MAJOR);
    KeyState::INSTANCE()->playMode(false);
}

// The key state keeps its listeners for ever: one forwarder for the test program, registered on
// first use, that a test points at the listeners of its own scene while they live (and clears).
struct KeyStateForwarder : KeyStateListener {
    std::vector<KeyStateListener*> targets;
    void handleKeyStateChanged() override
    {
        for (KeyStateListener* target : targets)
            target->handleKeyStateChanged();
    }
};

inline KeyStateForwarder& keyStateForwarder()
{
    static KeyStateForwarder* instance = [] {
        auto* forwarder = new KeyStateForwarder;
        KeyState::INSTANCE()->addListener(forwarder);
        return forwarder;
    }();
    return *instance;
}
