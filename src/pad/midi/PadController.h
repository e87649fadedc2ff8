#pragma once

#include "key/KeyStateListener.h"
#include "pad/gfx/PadControllerObject.h"
#include "pad/midi/MidiRemapper.h"

class Chord;
class MidiEngine;

// Ties the pads to the grid on screen and to the key: owns the remapper and the grid, keeps the
// pad labels in step with the chords and recomputes the notes on key changes. All operations
// run on the GUI thread; the grid is also reached from the MIDI input thread through pad events.
class PadController : public KeyStateListener {
public:
    explicit PadController(MidiEngine& engine);

    // The notes follow the new key or mode; the labels stay.
    void handleKeyStateChanged() override;

    void updateUI();
    // The first pad without a chord receives it; false when every pad has one.
    bool addChord(Chord& chord);
    void clearPad(unsigned int id);
    void clearAll();

    PadControllerObject& padControllerObject() { return _padControllerObject; }
    MidiRemapper& remapper() { return _remapper; }

private:
    void showChord(unsigned int id, const Chord& chord);

    // Declared before the remapper so that the remapper goes first on destruction.
    PadControllerObject _padControllerObject;
    MidiRemapper _remapper;
};
