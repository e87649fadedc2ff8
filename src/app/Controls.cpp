/*
 * Joins the control keeper to the window and the pads. Key presses start, steer or cancel
 * learning, while the keeper's callbacks come back through the ControlHost methods and go on to
 * the window, the status line or the pad learner. Each frame drains the keeper's notices before
 * the suggested chord is published.
 */
#include "app/Controls.h"

#include "app/ControlKeys.h"
#include "app/Window.h"
#include "pad/controller/PadController.h"
#include "pad/midi/MidiRemapper.h"

#include <QKeyEvent>

#include <algorithm>

// The bases are built before the members, so the keeper gets this host while _window and
// _padLearner do not exist yet; callbacks can use them only after construction.
Controls::Controls(Window& window, PadController& pads, bool on, std::string path)
    : ControlKeeper(pads.remapper(), *this, on, std::move(path),
        "Learn: press a command key, or pick one in the menu")
    , _window(window)
    , _pads(pads)
    , _padLearner(
          pads.remapper(), pads.padControllerObject(),
          [this](const std::string& text) { learnStatus(text); },
          [this](const std::function<void()>& change) { _window.editPads(change); })
    , _suggested(pads.remapper())
{
}

Controls::~Controls()
{
    // The window may already hold another Controls, which must stay in place.
    if (_window.controls() == this)
        _window.controls(nullptr);
}

void Controls::learnPads()
{
    // Cancelled before the start, since a cancel that reaches learningChanged() would end the pad
    // learning just begun.
    cancel();
    _padLearner.start();
}

bool Controls::keyPressed(QKeyEvent* event)
{
    // A held F2 or F3 would otherwise flip learning on and off; its repeats are still reported as
    // taken.
    const bool repeat = event->isAutoRepeat();
    switch (event->key()) {
    case Qt::Key_F2:
        if (!repeat) {
            if (step() == Step::OFF)
                startLearning();
            else
                cancel();
        }
        return true;
    case Qt::Key_F3:
        if (!repeat) {
            if (_padLearner.active())
                cancel();
            else
                learnPads();
        }
        return true;
    case Qt::Key_Escape:
        // With nothing to cancel, Escape is left to the caller.
        if (step() == Step::OFF && !_padLearner.active())
            return false;
        cancel();
        return true;
    default:
        break;
    }
    if (step() == Step::OFF)
        return false;
    const ControlCommand command = ControlKeys::commandOf(event->key(), event->modifiers());
    if (command == ControlCommand::NONE
        || std::find(offered().begin(), offered().end(), command) == offered().end())
        return false;
    // Repeats of a command key are swallowed during learning, so that they neither choose again
    // nor reach the caller as ordinary keys.
    if (!repeat)
        choose(command);
    return true;
}

void Controls::frame()
{
    drain();
    padsMoved();
    _suggested.publish();
}

// ---- ControlHost ----

void Controls::runCommand(ControlCommand command, unsigned int value, bool done)
{
    _window.runCommand(command, value, done);
}

void Controls::learnStatus(const std::string& text)
{
    _window.statusField(StatusLine::LEARN, text);
}

void Controls::statusMessage(const std::string& text)
{
    _window.statusMessage(text);
}

void Controls::learningChanged()
{
    _padLearner.cancel();
}

void Controls::padNote(unsigned int note)
{
    _padLearner.note(note);
}

void Controls::suggestionAsked()
{
    // The hit it follows is drained first, then the choice goes over and the MIDI side plays.
    _pads.drainEvents();
    _suggested.publish();
    _pads.remapper().wake();
}
