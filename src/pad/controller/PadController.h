#pragma once

#include "key/KeyStateListener.h"
#include "pad/gfx/PadControllerObject.h"
#include "pad/midi/MidiRemapper.h"

#include <memory>

class Chord;
class MidiEngine;

// Ties the pads to the grid on screen and to the key: owns the remapper and the grid, keeps the
// pad labels in step with the chords and recomputes the notes on key changes. [GUI] only: the
// grid hears of hits when the GUI thread drains the remapper's pad events (drainEvents()).
class PadController : public KeyStateListener {
public:
    // With a remapper of its own on the engine.
    explicit PadController(MidiEngine& engine);
    // On a remapper that outlives it (the program's, running already): the grid hears its events
    // until this goes.
    explicit PadController(MidiRemapper& remapper);
    ~PadController() override;

    // The notes follow the new key or mode; the labels stay.
    void handleKeyStateChanged() override;

    void updateUI();
    // What the MIDI side played since the last drain, to the grid and the other pad listeners.
    void drainEvents();
    // The first pad without a chord receives it; false when every pad has one.
    bool addChord(Chord& chord);
    void clearPad(unsigned int id);
    void clearAll();

    PadControllerObject& padControllerObject() { return _padControllerObject; }
    MidiRemapper& remapper() { return _remapper; }
    const MidiRemapper& remapper() const { return _remapper; }

private:
    void showChord(unsigned int id, const Chord& chord);
    // An emptied pad loses its suggestion glow.
    void putOut(unsigned int id);

    // Declared before the remapper so that a remapper of its own goes first on destruction.
    PadControllerObject _padControllerObject;
    std::unique_ptr<MidiRemapper> _own;
    MidiRemapper& _remapper;
};
