/*
 * Keeps the list of control bindings and moves it between the controls file, the control stage and
 * the host. Notices from the MIDI side wake drain(), which passes them to run(); from there they
 * become host commands or steps of learning. Learning goes from OFF to CHOOSE to BIND and back to
 * OFF, and ends in bind(). A change to the bindings is followed by save() and publish(), so file
 * and table follow the same list.
 */
#include "app/core/ControlKeeper.h"

#include "app/core/Settings.h"
#include "control/ControlTable.h"
#include "pad/midi/MidiRemapper.h"

#include <QSocketNotifier>

#include <algorithm>
#include <iostream>

ControlKeeper::ControlKeeper(
    MidiRemapper& remapper, ControlHost& host, bool on, std::string path, const char* chooseText)
    : _remapper(remapper)
    , _host(host)
    , _file(std::move(path))
    , _on(on)
    , _writable(on)
    , _padsVersion(~0ull)
    , _step(Step::OFF)
    , _command(ControlCommand::NONE)
    , _sustain(false)
    , _settings(nullptr)
    , _chooseText(chooseText)
    , _notifier(nullptr)
{
    // A negative descriptor means there is nothing to watch, so no notifier is made and notices
    // wait until someone calls drain().
    const int fd = remapper.controls().notices().eventFd();
    if (fd >= 0) {
        _notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(_notifier, &QSocketNotifier::activated, this, [this] { drain(); });
    }
    // Gives the control stage a table with the pads' notes even before load() has read any
    // binding, or when load() returns early because controls are off.
    publish();
}

ControlKeeper::~ControlKeeper()
{
    // The stage belongs to the remapper, not to this object, so it must not be left waiting for a
    // control that no one here would bind.
    _remapper.controls().learn(ControlStage::Learn::OFF);
}

QString ControlKeeper::load()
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
        // With _writable false, save() and write() leave the newer file alone, though bindings
        // learned in this run still work until it ends.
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
    // Reached for a missing or unusable file as well, where the list is still empty and the table
    // holds only the pads' notes.
    publish();
    if (message.empty())
        return QString();
    std::cout << message << std::endl;
    return QString::fromStdString(message);
}

void ControlKeeper::settings(Settings* settings)
{
    _settings = settings;
    // Only switches sustain on; a setting of off leaves the remapper's present state as it is.
    if (_settings && _settings->sustain()) {
        _sustain = true;
        _remapper.sustain(true);
    }
}

const std::vector<ControlCommand>& ControlKeeper::offered()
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

void ControlKeeper::forget(const ControlSource& source)
{
    const auto found = std::find_if(_bindings.begin(), _bindings.end(),
        [&](const ControlBinding& b) { return b.source == source; });
    // A source that is not bound causes no save and no new table.
    if (found == _bindings.end())
        return;
    std::cout << "Forgot " << found->sourceText() << " (" << controlCommandInfo(found->command).name
              << ")" << std::endl;
    // Must come after the printing above, since erasing invalidates the iterator found.
    _bindings.erase(found);
    save();
    publish();
}

void ControlKeeper::forgetAll()
{
    _bindings.clear();
    std::cout << "Forgot every control" << std::endl;
    save();
    publish();
}

// Ends learning with the control that was moved. The notice travels through a queue, so by the
// time it arrives learning may have been cancelled or another command chosen; such a late notice
// must not bind anything, hence the check of both step and command.
void ControlKeeper::bind(const ControlSource& source, ControlCommand command)
{
    // The control stage waits for a table after each control it learned, whatever is made of it.
    if (_step != Step::BIND || command != _command) {
        publish();
        return;
    }
    // A control bound before moves to the new command (and a channel has one pad-set-select).
    const ControlBinding learned { source, command };
    // Keeps one command per source: if a control was bound to LATCH and is now learned for TEMPO,
    // the LATCH entry goes first. A binding that takes a whole channel also replaces another
    // whole-channel binding on that channel, even if the sources differ.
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
    _host.statusMessage(line);
}

void ControlKeeper::publish()
{
    // Remembers what this table was built from, so padsMoved() can tell whether it is out of date.
    _padNotes = _remapper.padNotes();
    _padsVersion = _remapper.padsVersion();
    _remapper.controls().publish(ControlTable::of(_bindings, _padNotes));
    _remapper.wake();
}

bool ControlKeeper::write(std::string& failure)
{
    // Having nothing to write counts as success, so a session's save does not fail because
    // controls are off or the file is being left alone.
    if (!_writable || _file.write(_bindings, failure))
        return true;
    failure = "The controls could not be saved to " + _file.path() + ": " + failure;
    return false;
}

void ControlKeeper::save()
{
    if (!_writable)
        return;
    // With a deferred writer the change is only announced here; write() does the work later and
    // reports its own failure.
    if (_changed) {
        _changed();
        return;
    }
    std::string reason;
    if (_file.write(_bindings, reason)) {
        // Forgetting the last problem after a success means the same failure is told again if it
        // comes back later.
        _lastProblem.clear();
        return;
    }
    // Five changes in a row that fail for the same reason give one message; a different reason is
    // told at once.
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

void ControlKeeper::startLearning(bool fromControl)
{
    _host.learningChanged();
    _step = Step::CHOOSE;
    _command = ControlCommand::NONE;
    // PICK lets a bound control choose the command. Otherwise the stage's learning is off while
    // the command is chosen elsewhere, and choose() turns it on.
    _remapper.controls().learn(fromControl ? ControlStage::Learn::PICK : ControlStage::Learn::OFF);
    status(_chooseText);
}

void ControlKeeper::choose(ControlCommand command)
{
    // Later code looks the command up for its name, so the empty value and anything from COUNT
    // upwards are turned away before the state changes.
    if (command == ControlCommand::NONE || command >= ControlCommand::COUNT)
        return;
    _host.learningChanged();
    _step = Step::BIND;
    _command = command;
    _remapper.controls().learn(ControlStage::Learn::BIND, command);
    status(std::string("Learn: move a control for ") + controlCommandInfo(command).name);
}

void ControlKeeper::cancel()
{
    // Told before the early return, so the host can end its own pad learning even when no control
    // is being learned.
    _host.learningChanged();
    if (_step == Step::OFF)
        return;
    _step = Step::OFF;
    _command = ControlCommand::NONE;
    _remapper.controls().learn(ControlStage::Learn::OFF);
    status("");
}

void ControlKeeper::status(const std::string& text)
{
    _host.learnStatus(text);
}

// ---- sustain ----

void ControlKeeper::sustain(bool on)
{
    _sustain = on;
    _remapper.sustain(on);
    if (_settings)
        _settings->sustain(on);
    std::cout << (on ? "Sustain holds chords: on" : "Sustain holds chords: off") << std::endl;
}

// ---- the MIDI side's news ----

void ControlKeeper::padsMoved()
{
    // The version is a cheap first test; the table is rebuilt only if the notes themselves differ.
    // Two pad sets with different chords on the same notes therefore need no new table.
    if (_remapper.padsVersion() != _padsVersion && _remapper.padNotes() != _padNotes)
        publish();
    // Taken over even when the notes are equal, so the same move is not compared again on the next
    // call.
    _padsVersion = _remapper.padsVersion();
}

void ControlKeeper::drain()
{
    ControlNoticeQueue& notices = _remapper.controls().notices();
    notices.draining();
    _remapper.controls().freeRetired();
    bool asked = false;
    ControlNotice notice;
    while (notices.pop(notice)) {
        if (notice.kind == ControlNotice::ASK_SUGGESTION)
            asked = true;
        else
            run(notice);
    }
    // Several requests in one batch become a single call, made after the other notices have been
    // run.
    if (asked)
        _host.suggestionAsked();
}

void ControlKeeper::run(const ControlNotice& notice)
{
    switch (notice.kind) {
    case ControlNotice::RUN:
        // A RUN of LEARN never reaches the host: it starts learning when idle and cancels it at
        // any other step.
        if (notice.command != ControlCommand::LEARN)
            _host.runCommand(notice.command, notice.value, false);
        else if (_step == Step::OFF)
            startLearning(true);
        else
            cancel();
        break;
    case ControlNotice::DONE:
        _host.runCommand(notice.command, notice.value, true);
        break;
    case ControlNotice::LEARNED:
        bind(notice.source, notice.command);
        break;
    case ControlNotice::PICKED:
        // A pick that was still queued when learning ended is dropped; without this it would start
        // learning afresh through choose().
        if (_step == Step::OFF)
            break;
        // The learn control again ends learning, as F2 does.
        if (notice.command == ControlCommand::LEARN)
            cancel();
        else
            choose(notice.command);
        break;
    case ControlNotice::PAD_NOTE:
        _host.padNote(notice.value);
        break;
    case ControlNotice::NO_SUGGESTION:
        _host.statusMessage("No suggestion yet");
        break;
    // drain() gathers these itself and does not pass them here; the case completes the switch.
    case ControlNotice::ASK_SUGGESTION:
        break;
    }
}
