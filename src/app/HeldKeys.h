#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

// Which physical keys are down, so that a held key is one press whatever the load. The X server's
// auto-repeat sends a release and a press for every repeat of a held key; asked for detectable
// auto-repeat (KeyRepeat) it sends presses only, and a press of a key that is down is then a
// repeat. Where the server cannot, a release and a press of the same key with the same timestamp
// are a repeat too; such a release is held back until its press comes, since under load the two
// can reach the program apart: at most HOLD_BACK, and only until any other key's event comes (the
// server sends a repeat's two events one after the other, so anything else between them means
// the release was real). Keys are told apart by their scan code; 0 (no physical key) is never
// tracked. [GUI] only.
class HeldKeys {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration HOLD_BACK = std::chrono::milliseconds(40);

    // A release to act on: the key code of its event, its scan code and timestamp.
    struct Release {
        int key;
        std::uint32_t code;
        unsigned long time;
    };

    // detectable: the server sends no release for a repeat.
    explicit HeldKeys(bool detectable = false);
    void detectable(bool on) { _detectable = on; }
    bool detectable() const { return _detectable; }

    // A press: true when it is a new one, false for a repeat. Releases of this key held back
    // before it that were no repeat go into due first, to be acted on before the press.
    bool press(std::uint32_t code, unsigned long time, std::vector<Release>& due);
    // A release: true to act on it now; false when it is held back (its press may follow) or
    // when the key was not down. Held-back releases of other keys go into due first.
    bool release(int key, std::uint32_t code, unsigned long time, Clock::time_point now,
        std::vector<Release>& due);
    // The held-back releases whose time is up, to act on now.
    std::vector<Release> due(Clock::time_point now);
    // When the next held-back release is due; Clock::time_point::max() for none.
    Clock::time_point nextDue() const;
    // Nothing is down any more (the window lost the keyboard: no release will come).
    void clear();

    bool down(std::uint32_t code) const;

private:
    // The held-back releases of keys other than code, which were real, into due.
    void releaseOthers(std::uint32_t code, std::vector<Release>& due);

    struct Held {
        Release release;
        Clock::time_point due;
    };

    bool _detectable;
    std::vector<std::uint32_t> _down;
    std::vector<Held> _heldBack;
};
