/*
 * Collects distinct notes one at a time and turns them into the pads' input notes in a single
 * edit. start() puts the control stage into learning, each accepted note() moves the outline and
 * the prompt on, and the last one runs finish(). Until then the notes sit only in _notes, so
 * cancel() has no pads to put back.
 */
#include "app/PadLearner.h"

#include "pad/gfx/PadControllerObject.h"
#include "pad/midi/MidiRemapper.h"

#include <algorithm>
#include <iostream>
#include <vector>

PadLearner::PadLearner(MidiRemapper& remapper, PadControllerObject& grid,
    std::function<void(const std::string&)> status, Edit edit)
    : _remapper(remapper)
    , _grid(grid)
    , _status(std::move(status))
    , _edit(std::move(edit))
    , _active(false)
    , _count(0)
    , _notes {}
{
}

void PadLearner::start()
{
    _active = true;
    _count = 0;
    _remapper.controls().learn(ControlStage::Learn::PADS);
    ask();
}

void PadLearner::cancel()
{
    if (!_active)
        return;
    _active = false;
    _remapper.controls().learn(ControlStage::Learn::OFF);
    for (int pad = 0; pad < static_cast<int>(PADS); ++pad)
        _grid.pad(pad).outline(false);
    _status("");
}

void PadLearner::note(unsigned int note)
{
    if (!_active || note > 127)
        return;
    // Two pads never share a note.
    if (std::find(_notes.begin(), _notes.begin() + _count, note) != _notes.begin() + _count)
        return;
    // The index stays below PADS: the 16th note leads to finish(), which ends learning, and later
    // notes return at the top.
    _notes[_count++] = note;
    if (_count < PADS)
        ask();
    else
        finish();
}

void PadLearner::ask()
{
    for (int pad = 0; pad < static_cast<int>(PADS); ++pad)
        _grid.pad(pad).outline(pad == static_cast<int>(_count));
    _status("Hit pad " + std::to_string(_count + 1) + " of " + std::to_string(PADS));
}

void PadLearner::finish()
{
    cancel();
    std::vector<PadData> pads = _remapper.copyPads();
    std::string line = "Pads learned:";
    for (PadData& pad : pads)
        if (pad.id() < PADS) {
            pad.inputNote(static_cast<int>(_notes[pad.id()]));
            line += " " + std::to_string(pad.id()) + "=" + std::to_string(_notes[pad.id()]);
        }
    // The lambda refers to the local pads, so _edit has to run it before returning.
    _edit([&] { _remapper.publishPads(pads); });
    std::cout << line << std::endl;
}
