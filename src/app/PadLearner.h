#pragma once

#include <array>
#include <functional>
#include <string>

class MidiRemapper;
class PadControllerObject;

// Learns the pads' input notes (F3, "Learn the pads"): the next 16 distinct note-ons on the pads'
// channel become the input notes of pads 0 to 15, in order. The pad asked for is outlined in the
// scene and the status line says which ("Hit pad 1 of 16"); a note already taken is ignored;
// Escape cancels and changes nothing. The new notes are one change of the pads, kept by Save in
// the pad set file. The notes come from the control stage, which hears them before the pads do.
// [GUI].
class PadLearner {
public:
    static constexpr unsigned int PADS = 16;

    using Edit = std::function<void(const std::function<void()>&)>;

    // status: the status line's learning field (empty: none); edit: runs the change of the pads'
    // notes as one edit of the pad set (for undo and the question before losing it).
    PadLearner(MidiRemapper& remapper, PadControllerObject& grid,
        std::function<void(const std::string&)> status, Edit edit);

    void start();
    void cancel();
    bool active() const { return _active; }
    // A note-on on the pads' channel while learning.
    void note(unsigned int note);

private:
    void ask();
    void finish();

    MidiRemapper& _remapper;
    PadControllerObject& _grid;
    std::function<void(const std::string&)> _status;
    Edit _edit;
    bool _active;
    unsigned int _count;
    std::array<unsigned int, PADS> _notes;
};
