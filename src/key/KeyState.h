#pragma once

#include "key/KeyStateListener.h"
#include "music/scale/ScaleMode.h"
#include "music/scale/ScaleModeName.h"

#include <atomic>
#include <string>
#include <vector>

// The current key, scale mode and play-mode flag; turns degrees into MIDI notes.
// Key, mode and listeners are changed on the GUI thread only; they are atomics so that
// a reader on the MIDI input thread never sees a torn value. The play-mode flag is written
// on the GUI thread and read on the MIDI input thread.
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
    void fireStateChanged();

    int scaleToNote(unsigned int degree, unsigned int octave) const;
    // The same in the current key and the given mode, whatever the current mode is.
    int scaleToNote(unsigned int degree, unsigned int octave, const ScaleMode& mode) const;
    static std::string getKeyString(int k);

private:
    KeyState();

    static KeyState* _singleton;
    std::vector<KeyStateListener*> _listeners;
    std::atomic<int> _key;
    std::atomic<const ScaleMode*> _mode;
    std::atomic<bool> _playMode;
};
