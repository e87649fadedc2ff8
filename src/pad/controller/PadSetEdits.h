#pragma once

#include "pad/midi/PadData.h"

#include <cstddef>
#include <functional>
#include <vector>

class PadController;

// The pad set's edits, to undo and redo, and whether the set differs from what was loaded or saved
// last. An edit is whatever changes the pads' chords or input notes (assign, clear, Delete, load,
// learn, restore): run through edit(), the pads before it are kept when it changed any. Undo and
// redo put a kept set back whole, in one publish. [GUI] only.
class PadSetEdits {
public:
    // At least this many steps back.
    static constexpr std::size_t STEPS = 1000;

    explicit PadSetEdits(PadController& controller);

    // Runs change and keeps the pads before it for undo (forgetting what could be redone) when
    // the pads differ after it. True when they do.
    bool edit(const std::function<void()>& change);
    bool canUndo() const { return !_undo.empty(); }
    bool canRedo() const { return !_redo.empty(); }
    // False when there is nothing to undo or redo.
    bool undo();
    bool redo();

    // The pads now are what a file holds (loaded or saved): not changed.
    void saved();
    // The pads differ from what was loaded or saved last (from the empty set before either).
    bool changed() const;

    // Told after every edit, undo, redo and saved().
    void onChange(std::function<void()> told) { _told = std::move(told); }

private:
    // What a file keeps of each pad: input note and chord (degrees, octave, label, voicing).
    using Set = std::vector<PadData>;
    Set current() const;
    static bool same(const Set& a, const Set& b);
    void putBack(const Set& set);
    void tell();

    PadController& _controller;
    std::vector<Set> _undo;
    std::vector<Set> _redo;
    Set _saved;
    std::function<void()> _told;
};
