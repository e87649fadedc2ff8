#pragma once

#include "key/KeyState.h"

// The key state singleton outlives every test: each one that changes it starts and ends here,
// in C major and edit mode.
inline void resetKeyState()
{
    KeyState::INSTANCE()->key(0);
    KeyState::INSTANCE()->mode(MAJOR);
    KeyState::INSTANCE()->playMode(false);
}
