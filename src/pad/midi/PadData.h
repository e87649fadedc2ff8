#pragma once

#include "music/Chord.h"

#include <vector>

// One pad: its id, the note that triggers it, its chord and that chord's MIDI notes in the
// current key and the chord's mode (its own, else the current one), in the chord's own voicing. A
// value type: the GUI changes its own copies and hands the MIDI side a table of them (PadTable),
// never a pad it plays.
class PadData {
public:
    explicit PadData(unsigned int id);

    void id(unsigned int id) { _id = id; }
    unsigned int id() const { return _id; }

    // Throws ClassException for a negative note and leaves the pad unchanged.
    void inputNote(int note);
    int inputNote() const { return _inputNote; }

    Chord& chord() { return _chord; }
    const Chord& chord() const { return _chord; }

    const std::vector<int>& outputNotes() const { return _outputNotes; }
    void addOutputNote(int note);

    // Recomputes the output notes from the chord, its voicing and the key state.
    void update();
    // The notes of a chord in the current key and in its own mode (the current one unless it is
    // borrowed), unfolded, in root position; a voicing then moves them by octaves
    // (Voicings::apply). Any thread (key and mode are atomics).
    static std::vector<int> notesOf(const Chord& chord);
    // The same in the chord's voicing: what a pad with the chord plays as its own.
    static std::vector<int> voicedNotesOf(const Chord& chord);
    void clear();
    void setChord(const Chord& chord);

private:
    unsigned int _id;
    int _inputNote;
    Chord _chord;
    std::vector<int> _outputNotes;
};
