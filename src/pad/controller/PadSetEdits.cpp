/*
 * Undo and redo by whole copies of the pad set: a step swaps the live set with the newest copy on
 * one stack and keeps the replaced set on the other. What counts as a difference is decided in
 * same(), both for edit() and for changed(), so undoing back to the saved state reads as unchanged
 * again.
 */
#include "pad/controller/PadSetEdits.h"

#include "pad/controller/PadController.h"

PadSetEdits::PadSetEdits(PadController& controller)
    : _controller(controller)
    , _saved(current())
{
}

PadSetEdits::Set PadSetEdits::current() const
{
    return _controller.remapper().copyPads();
}

bool PadSetEdits::same(const Set& a, const Set& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Chord& x = a[i].chord();
        const Chord& y = b[i].chord();
        // The computed notes are left out, so a change of key alone is no difference.
        if (a[i].inputNote() != b[i].inputNote() || x.scaleValues() != y.scaleValues()
            || x.octave() != y.octave() || x.label() != y.label() || x.voicing() != y.voicing())
            return false;
    }
    return true;
}

bool PadSetEdits::edit(const std::function<void()>& change)
{
    Set before = current();
    change();
    if (same(before, current()))
        return false;
    _undo.push_back(std::move(before));
    if (_undo.size() > STEPS)
        _undo.erase(_undo.begin());
    _redo.clear();
    tell();
    return true;
}

bool PadSetEdits::undo()
{
    if (_undo.empty())
        return false;
    // The live set is kept before putBack() replaces it. The pop comes last, since putBack() reads
    // the copy through a reference into the stack.
    _redo.push_back(current());
    putBack(_undo.back());
    _undo.pop_back();
    tell();
    return true;
}

bool PadSetEdits::redo()
{
    if (_redo.empty())
        return false;
    _undo.push_back(current());
    putBack(_redo.back());
    _redo.pop_back();
    tell();
    return true;
}

void PadSetEdits::putBack(const Set& set)
{
    // In the key and mode of the moment.
    Set next = set;
    // A kept copy can hold notes worked out in an earlier key.
    for (PadData& pad : next)
        pad.update();
    _controller.remapper().publishPads(next);
    _controller.updateUI();
}

void PadSetEdits::saved()
{
    _saved = current();
    tell();
}

bool PadSetEdits::changed() const
{
    return !same(_saved, current());
}

void PadSetEdits::tell()
{
    if (_told)
        _told();
}
