#include "app/Controls.h"

#include "app/ControlKeys.h"
#include "app/Window.h"
#include "app/core/Settings.h"
#include "control/ControlTable.h"
#include "pad/controller/PadController.h"
#include "pad/midi/MidiRemapper.h"

#include <QKeyEvent>
#include <QSocketNotifier>

#include <algorithm>
#include <iostream>

namespace {

const char* const CHOOSE_TEXT = "Learn: press a command key, or pick one in the menu";

} // namespace

Controls::Controls(Window& window, PadController& pads, bool on, std::string path)
    : _window(window)
    , _pads(pads)
    , _file(std::move(path))
    , _on(on)
    , _writable(on)
    , _padsVersion(~0ull)
    , _step(Step::OFF)
    , _command(ControlCommand::NONE)
    , _padLearner(
          pads.remapper(), pads.padControllerObject(),
          [this](const std::string& text) { status(text); },
          [this](const std::function<void()>& change) { _window.editPads(change); })
    , _suggested(pads.remapper())
    , _sustain(false)
    , _settings(nullptr)
    , _notifier(nullptr)
{
    const int fd = pads.remapper().controls().notices().eventFd();
    if (fd >= 0) {
        _notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(_notifier, &QSocketNotifier::activated, this, [this] { drain(); });
    }
    publish();
}

Controls::~Controls()
{
    _pads.remapper().controls().learn(ControlStage::Learn::OFF);
    if (_window.controls() == this)
        _window.controls(nullptr);
}

QString Controls::load()
{
    if (!_on)
        return QString();
    std::vector<ControlBinding> read;
    std::string reason;
    std::string message;
    switch (_file.read(read, reason)) {
    case ControlsFile::Read::MISSING:
        break;
    case ControlsFile::Read::LOADED:
        _bindings = std::move(read);
        break;
    case ControlsFile::Read::NEWER:
        _writable = false;
        message = "The controls were not read from " + _file.path() + ": " + reason
            + ". It is left as it is, and this run keeps no control it learns.";
        break;
    case ControlsFile::Read::BAD: {
        std::string why;
        const std::string aside = _file.moveAside(why);
        message = "The controls could not be read from " + _file.path() + ": " + reason + ". ";
        if (aside.empty()) {
            // Written over, it would be lost for good.
            _writable = false;
            message += "It " + why
                + ", so it is left as it is; no control is bound, and this run keeps none it "
                  "learns.";
        } else {
            message += "It was moved aside to " + aside + ", and no control is bound.";
        }
        break;
    }
    }
    publish();
    if (message.empty())
        return QString();
    std::cout << message << std::endl;
    return QString::fromStdString(message);
}

void Controls::settings(Settings* settings)
{
    _settings = settings;
    if (_settings && _settings->sustain()) {
        _sustain = true;
        _pads.remapper().sustain(true);
    }
}

const std::vector<ControlCommand>& Controls::offered()
{
    // Those this program runs; the rest of the file's commands are kept but do nothing.
    static const std::vector<ControlCommand> commands = {
        ControlCommand::KEY_UP,
        ControlCommand::KEY_DOWN,
        ControlCommand::MODE_NEXT,
        ControlCommand::MODE_PREVIOUS,
        ControlCommand::EDIT_PLAY,
        ControlCommand::SUGGEST_MODE_NEXT,
        ControlCommand::VOICE_LEADING,
        ControlCommand::STYLE_NEXT,
        ControlCommand::STYLE_PREVIOUS,
        ControlCommand::LATCH,
        ControlCommand::TAP_TEMPO,
        ControlCommand::TEMPO,
        ControlCommand::PANIC,
        ControlCommand::PAD_SET_NEXT,
        ControlCommand::PAD_SET_PREVIOUS,
        ControlCommand::PAD_SET_SELECT,
        ControlCommand::PLAY_SUGGESTED,
        ControlCommand::SAVE_TAKE,
        ControlCommand::LEARN,
    };
    return commands;
}

// ---- the bindings ----

void Controls::forget(const ControlSource& source)
{
    const auto found = std::find_if(_bindings.begin(), _bindings.end(),
        [&](const ControlBinding& b) { return b.source == source; });
    if (found == _bindings.end())
        return;
    std::cout << "Forgot " << found->sourceText() << " (" << controlCommandInfo(found->command).name
              << ")" << std::endl;
    _bindings.erase(found);
    save();
    publish();
}

void Controls::forgetAll()
{
    _bindings.clear();
    std::cout << "Forgot every control" << std::endl;
    save();
    publish();
}

void Controls::bind(const ControlSource& source, ControlCommand command)
{
    // The control stage waits for a table after each control it learned, whatever is made of it.
    if (_step != Step::BIND || command != _command) {
        publish();
        return;
    }
    // A control bound before moves to the new command (and a channel has one pad-set-select).
    const ControlBinding learned { source, command };
    _bindings.erase(std::remove_if(_bindings.begin(), _bindings.end(),
                        [&](const ControlBinding& b) {
                            return b.source == source
                                || (learned.wholeChannel() && b.wholeChannel()
                                    && b.source.channel == source.channel);
                        }),
        _bindings.end());
    _bindings.push_back(learned);
    _step = Step::OFF;
    status("");
    save();
    publish();
    const std::string line
        = "Bound " + learned.sourceText() + " to " + controlCommandInfo(command).name;
    std::cout << line << std::endl;
    _window.statusMessage(line);
}

void Controls::publish()
{
    MidiRemapper& remapper = _pads.remapper();
    _padNotes = remapper.padNotes();
    _padsVersion = remapper.padsVersion();
    remapper.controls().publish(ControlTable::of(_bindings, _padNotes));
    remapper.wake();
}

void Controls::save()
{
    if (!_writable)
        return;
    std::string reason;
    if (_file.write(_bindings, reason)) {
        _lastProblem.clear();
        return;
    }
    if (reason == _lastProblem)
        return;
    _lastProblem = reason;
    const std::string message
        = "The controls could not be saved to " + _file.path() + ": " + reason;
    std::cout << message << std::endl;
    if (_tell)
        _tell(QString::fromStdString(message));
}

// ---- learning ----

void Controls::startLearning(bool fromControl)
{
    _padLearner.cancel();
    _step = Step::CHOOSE;
    _command = ControlCommand::NONE;
    _pads.remapper().controls().learn(
        fromControl ? ControlStage::Learn::PICK : ControlStage::Learn::OFF);
    status(CHOOSE_TEXT);
}

void Controls::choose(ControlCommand command)
{
    if (command == ControlCommand::NONE || command >= ControlCommand::COUNT)
        return;
    _padLearner.cancel();
    _step = Step::BIND;
    _command = command;
    _pads.remapper().controls().learn(ControlStage::Learn::BIND, command);
    status(std::string("Learn: move a control for ") + controlCommandInfo(command).name);
}

void Controls::cancel()
{
    _padLearner.cancel();
    if (_step == Step::OFF)
        return;
    _step = Step::OFF;
    _command = ControlCommand::NONE;
    _pads.remapper().controls().learn(ControlStage::Learn::OFF);
    status("");
}

void Controls::learnPads()
{
    cancel();
    _padLearner.start();
}

bool Controls::keyPressed(QKeyEvent* event)
{
    const bool repeat = event->isAutoRepeat();
    switch (event->key()) {
    case Qt::Key_F2:
        if (!repeat) {
            if (_step == Step::OFF)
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
        if (_step == Step::OFF && !_padLearner.active())
            return false;
        cancel();
        return true;
    default:
        break;
    }
    if (_step == Step::OFF)
        return false;
    const ControlCommand command = ControlKeys::commandOf(event->key(), event->modifiers());
    if (command == ControlCommand::NONE
        || std::find(offered().begin(), offered().end(), command) == offered().end())
        return false;
    if (!repeat)
        choose(command);
    return true;
}

void Controls::status(const std::string& text)
{
    _window.statusField(StatusLine::LEARN, text);
}

// ---- sustain ----

void Controls::sustain(bool on)
{
    _sustain = on;
    _pads.remapper().sustain(on);
    if (_settings)
        _settings->sustain(on);
    std::cout << (on ? "Sustain holds chords: on" : "Sustain holds chords: off") << std::endl;
}

// ---- the MIDI side's news ----

void Controls::frame()
{
    drain();
    MidiRemapper& remapper = _pads.remapper();
    if (remapper.padsVersion() != _padsVersion && remapper.padNotes() != _padNotes)
        publish();
    _padsVersion = remapper.padsVersion();
    _suggested.publish();
}

void Controls::drain()
{
    ControlNoticeQueue& notices = _pads.remapper().controls().notices();
    notices.draining();
    _pads.remapper().controls().freeRetired();
    bool asked = false;
    ControlNotice notice;
    while (notices.pop(notice)) {
        if (notice.kind == ControlNotice::ASK_SUGGESTION)
            asked = true;
        else
            run(notice);
    }
    if (!asked)
        return;
    // The hit it follows is drained first, then the choice goes over and the MIDI side plays.
    _pads.drainEvents();
    _suggested.publish();
    _pads.remapper().wake();
}

void Controls::run(const ControlNotice& notice)
{
    switch (notice.kind) {
    case ControlNotice::RUN:
        if (notice.command != ControlCommand::LEARN)
            _window.runCommand(notice.command, notice.value, false);
        else if (_step == Step::OFF)
            startLearning(true);
        else
            cancel();
        break;
    case ControlNotice::DONE:
        _window.runCommand(notice.command, notice.value, true);
        break;
    case ControlNotice::LEARNED:
        bind(notice.source, notice.command);
        break;
    case ControlNotice::PICKED:
        if (_step == Step::OFF)
            break;
        // The learn control again ends learning, as F2 does.
        if (notice.command == ControlCommand::LEARN)
            cancel();
        else
            choose(notice.command);
        break;
    case ControlNotice::PAD_NOTE:
        _padLearner.note(notice.value);
        break;
    case ControlNotice::NO_SUGGESTION:
        _window.statusMessage("No suggestion yet");
        break;
    case ControlNotice::ASK_SUGGESTION:
        break;
    }
}
