/*
 * Holds the one key state, tells its listeners of changes and turns scale degrees into note
 * numbers. The key and mode setters store first and notify second, so a listener that reads the
 * state back finds the new value.
 */
#include "key/KeyState.h"

#include "music/scale/ModeFactory.h"

#include <algorithm>
#include <cassert>

KeyState* KeyState::_singleton = nullptr;

KeyState* KeyState::INSTANCE()
{
    static KeyState* instance = _singleton = new KeyState();
    return instance;
}

KeyState::KeyState()
    : _key(0)
    , _mode(nullptr)
    , _playMode(false)
{
    // Puts a mode in place of the null, which scaleToNote() and modeText() would dereference; the
    // listener list is still empty, so nobody is called.
    mode(MAJOR);
}

void KeyState::key(int i)
{
    assert(i > -1 && i < 12);
    _key.store(i, std::memory_order_relaxed);
    fireStateChanged();
}

void KeyState::mode(ScaleModeName n)
{
    _mode.store(ModeFactory::INSTANCE()->getScaleMode(n), std::memory_order_release);
    fireStateChanged();
}

void KeyState::addListener(KeyStateListener* listener)
{
    _listeners.push_back(listener);
}

void KeyState::removeListener(KeyStateListener* listener)
{
    _listeners.erase(std::remove(_listeners.begin(), _listeners.end(), listener), _listeners.end());
}

std::string KeyState::keyText() const
{
    return KEY_PREFIX + getKeyString(key());
}

std::string KeyState::modeText() const
{
    return MODE_PREFIX + mode()->label();
}

void KeyState::fireStateChanged()
{
    // A listener must not add or remove listeners from inside this call: that could invalidate the
    // loop's iterators.
    for (KeyStateListener* listener : _listeners)
        listener->handleKeyStateChanged();
}

int KeyState::scaleToNote(unsigned int degree, unsigned int octave) const
{
    return scaleToNote(degree, octave, *mode());
}

int KeyState::scaleToNote(unsigned int degree, unsigned int octave, const ScaleMode& mode) const
{
    // Octave 0 starts at 12: with key 2, octave 4 and a mode offset of 0 the note is 48 + 12 + 2 =
    // 62.
    return 12 * static_cast<int>(octave) + 12 + key() + mode.scaleToNote(degree);
}

std::string KeyState::getKeyString(int k)
{
    static const char* const NAMES[12]
        = { "C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B" };
    return (k >= 0 && k < 12) ? NAMES[k] : "";
}
