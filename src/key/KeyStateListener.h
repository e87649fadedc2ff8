#pragma once

// Told after every key or mode change; called on the GUI thread.
class KeyStateListener {
public:
    virtual ~KeyStateListener() = default;
    virtual void handleKeyStateChanged() = 0;
};
