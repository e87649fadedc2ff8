#pragma once

#include "key/KeyStateListener.h"
#include "music/scale/ScaleMode.h"
#include "music/scale/ScaleModeName.h"

#include <atomic>
#include <string>
#include <vector>

// The current key, scale mode and play-mode flag; turns degrees into MIDI notes.
// Threads (midi/Threads.h): key, mode, the flag and the listeners are changed [GUI] only; they
// are atomics so that [ANY] reader (the MIDI side reads the play mode of a controller's hit)
// never sees a torn value. The pads' notes are computed [GUI] when their table is built.
class KeyState {
public:
    static KeyState* INSTANCE();

    void key(int i);
    int key() const { return _key.load(std::memory_order_relaxed); }

    void mode(ScaleModeName n);
    const ScaleMode* mode() const { return _mode.load(std::memory_order_acquire); }

    bool playMode() const { return _playMode.load(std::memory_order_acquire); }
    void playMode(bool play) { _playMode.store(play, std::memory_order_release); }

    void addListener(KeyStateListener* listener);
    void removeListener(KeyStateListener* listener);
    void fireStateChanged();

    int scaleToNote(unsigned int degree, unsigned int octave) const;
    // The same in the current key and the given mode, whatever the current mode is.
    int scaleToNote(unsigned int degree, unsigned int octave, const ScaleMode& mode) const;
    static std::string getKeyString(int k);
    static constexpr const char* KEY_PREFIX = "Key: ";
    static constexpr const char* MODE_PREFIX = "Mode: ";
    // What the key label shows: "Key: C", "Mode: Major".
    std::string keyText() const;
    std::string modeText() const;

private:
    KeyState();

    static KeyState* _singleton;
    std::vector<KeyStateListener*> _listeners;
    std::atomic<int> _key;
    std::atomic<const ScaleMode*> _mode;
    std::atomic<bool> _playMode;
};
