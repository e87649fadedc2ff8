#pragma once

#include "control/ControlCommand.h"

#include <Qt>

// The computer keys that run a command a control can run: each runs the same command, and while
// a control is being learned, chooses it. [GUI].
class ControlKeys {
public:
    // The command of a key with its modifiers; NONE for a key that runs none (with Control held,
    // no key runs one: those are the menus' and the pads' own).
    static ControlCommand commandOf(int key, Qt::KeyboardModifiers modifiers);
};
