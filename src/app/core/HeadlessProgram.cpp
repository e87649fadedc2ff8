/*
 * Runs the instrument on a Qt event loop with the console as its only display. run() builds the
 * parts as local objects, restores the settings, opens the first pad set, attaches the controls
 * and then blocks in exec() until a quit signal or the loss of the audio server. The members
 * _core, _console, _takes and _controls point at those locals, so they are valid only while run()
 * is active, and the callbacks test them for null. Commands come from ControlKeeper through the
 * ControlHost methods, while key and port changes come through the listener methods.
 */
#include "app/core/HeadlessProgram.h"

#include "app/core/ControlKeeper.h"
#include "app/core/PadSetFolder.h"
#include "app/core/TakeKeeper.h"
#include "music/scale/ModeFactory.h"

#include "app/core/CommandLine.h"
#include "app/core/ConsoleStatus.h"
#include "app/core/InstrumentCore.h"
#include "app/core/QuitSignals.h"
#include "app/core/Session.h"
#include "app/core/Settings.h"
#include "app/file/PadSetFile.h"
#include "key/KeyState.h"
#include "midi/MidiPortPolicy.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <iostream>

HeadlessProgram::HeadlessProgram(
    const CommandLine& line, Settings& settings, QuitSignals& quitSignals, Session* session)
    : _line(line)
    , _settings(settings)
    , _signals(quitSignals)
    , _session(session)
    , _core(nullptr)
    , _console(nullptr)
    , _takes(nullptr)
    , _controls(nullptr)
    , _suggest(SuggestMode::TONAL)
{
}

int HeadlessProgram::run()
{
    // A quit signal that came during start-up ends the program normally, before any MIDI client is
    // opened.
    if (_signals.received() != 0)
        return 0;
    InstrumentCore core(
        _session ? _session->clientId() : MidiPortPolicy::JACK_CLIENT, !_line.noHistory(), false);
    // Set early because the listener callbacks below reach the remapper through it.
    _core = &core;
    // Nothing plays it: ended with code 1 (a service started before its sound server is started
    // again), the engine having said why.
    if (!core.engine().available()) {
        // A session is told of the failure and then that opening has ended, so both outcomes of
        // start-up reach opened().
        if (_session) {
            _session->problem(QString(), "MIDI unavailable: nothing can be played.", true);
            _session->opened();
        }
        _core = nullptr;
        return 1;
    }
    MidiRemapper& remapper = core.remapper();
    ConsoleStatus console(std::cout);
    KeyState* keyState = KeyState::INSTANCE();
    // Registered before the key is restored, so a change made by the restoring already updates the
    // pads' chords through handleKeyStateChanged().
    keyState->addListener(this);
    core.ports().addListener(this);
    _settings.onProblem([](const std::string& problem) { std::cout << problem << std::endl; });

    // What a window would restore, without its menus.
    InstrumentCore::restoreKey(_settings);
    remapper.voiceLeading(_settings.voiceLeading());
    const int channel = _settings.outputChannel();
    // MIDI channels run from 0 to 15 here. A stored value outside that, such as -1, leaves the
    // remapper's own channel, and the check must precede the cast, which would turn -1 into a huge
    // number.
    if (channel >= 0 && channel < 16)
        remapper.outputChannel(static_cast<unsigned int>(channel));
    const int program = _settings.program();
    if (program >= 0 && program < 128)
        remapper.program(program);
    remapper.play().tempo(_settings.tempo());
    if (_settings.latch())
        remapper.play().latch(true);
    remapper.play().velocityCurve(_settings.velocityCurve());
    remapper.sustain(_settings.sustain());
    SuggestMode& suggest = _suggest;
    suggest = SuggestMode::TONAL;
    // Walks from mode to mode until the stored number matches instead of casting it, so a number
    // that belongs to no mode never becomes an enum value. The limit of three steps ends the
    // search in that case.
    for (int i = 0; i < 3 && static_cast<int>(suggest) != _settings.suggestMode(); ++i)
        suggest = nextSuggestMode(suggest);
    // No one edits the pads here: every hit is played to be counted.
    keyState->playMode(true);
    console.field(StatusLine::PLAY, "Play");
    console.field(StatusLine::VOICE_LEADING, remapper.voiceLeading() ? "Voice leading" : "");
    console.suggestMode(suggest);

    // Everything the output plays is kept, as takes, from before a pad can sound; SIGUSR1 saves
    // the last one.
    TakeKeeper takes(core.engine(), remapper, TakeKeeper::silenceSeconds());
    // The handler holds a reference to a local object, so it is taken off again before run()
    // returns.
    _signals.onCommand(SIGUSR1, [&takes] { takes.saveTake(); });
    _takes = &takes;

    // The place is remembered only once the file has loaded; the next and previous pad set
    // commands later step from it.
    InstrumentCore::openFirstPadSet(
        _line, _settings, _session, [this, &remapper](const QString& file, std::string& failure) {
            if (!PadSetFile::load(remapper, file, &failure))
                return false;
            _padSetPlace = file;
            return true;
        });

    // What a frame would have drained, when the pads pile up faster than the ticks drain them.
    QSocketNotifier padEvents(remapper.eventFd(), QSocketNotifier::Read);
    // Without a usable descriptor the notifier stays disabled and draining is left to the ticks.
    padEvents.setEnabled(remapper.eventFd() >= 0);
    QObject::connect(
        &padEvents, &QSocketNotifier::activated, [&remapper] { remapper.drainEvents(); });
    bool connected = true;
    const auto output = [&] {
        const bool now = core.outputConnected();
        if (now == connected)
            return;
        connected = now;
        console.field(StatusLine::OUTPUT, now ? "" : InstrumentCore::NO_SYNTHESISER);
    };
    // Set to the opposite of the real state so that the first call of output() always sees a
    // change and fills the field. If a synthesiser is connected, connected starts false, now is
    // true, and the field is cleared.
    connected = !core.outputConnected();
    output();
    // The tick callbacks hold references to locals of run(), so what they capture has to stay in
    // this scope and not in a narrower block.
    core.onTick(output);
    // The JACK server went: nothing can play any more (the engine has said so).
    core.onTick([&core] {
        if (core.engine().stopped())
            QCoreApplication::exit(1);
    });
    core.onTick([&] {
        const std::size_t lost = remapper.losses().notes();
        // A count of 3 shows "3 MIDI messages lost"; zero gives empty text, which hides the field.
        console.field(
            StatusLine::LOST, lost == 0 ? "" : std::to_string(lost) + " MIDI messages lost");
    });

    // The controls bound to commands, as with a window; learning starts from a bound control
    // (the learn command), there being no F2.
    // Under a session manager they are the session's, written when it saves.
    ControlKeeper controls(remapper, *this, !_line.noControls(),
        _session ? _session->controlsFile().toStdString() : ControlsFile::defaultPath(),
        "Learn: move a bound control to pick its command");
    if (_session) {
        controls.deferWrites([this] { _session->changed(); });
        // Also captures a local object, so it is cleared after the event loop, while controls
        // still exists.
        _session->alsoSaves([&controls](std::string& failure) { return controls.write(failure); });
    }
    controls.load();
    controls.settings(&_settings);
    _controls = &controls;
    // From here on runCommand() and learnStatus() take effect; until both _core and _console are
    // set they return without doing anything.
    _console = &console;

    // The play style, latch and tempo as the MIDI side plays them (a control, the clock).
    const auto playing = [&console, &remapper] {
        const PlayState play = remapper.play().state();
        console.field(StatusLine::STYLE, PlayState::styleField(play));
        console.field(StatusLine::LATCH, play.latch ? "Latch" : "");
        console.field(StatusLine::TEMPO, PlayState::tempoField(play));
    };
    playing();
    core.onTick(playing);

    // The fields have their first values by now, so the first printed line is complete.
    console.start();
    if (_session) {
        _session->pads(&remapper);
        _session->opened();
    }
    _signals.onQuit([] { QCoreApplication::quit(); });
    // quit() has no effect before exec() has started. A signal that came earlier is therefore
    // caught by asking received() once more, after the handler is in place.
    const int code = _signals.received() != 0 ? 0 : QCoreApplication::exec();
    _signals.onQuit(nullptr);
    _signals.onCommand(SIGUSR1, nullptr);
    // Cleared before the locals are destroyed at the end of run(), so a late callback finds null
    // and not a dangling pointer.
    _console = nullptr;
    _takes = nullptr;
    _controls = nullptr;
    if (_session)
        _session->alsoSaves(nullptr);
    core.quit();
    keyState->removeListener(this);
    _core = nullptr;
    return code;
}

void HeadlessProgram::handleKeyStateChanged()
{
    // The chords on the pads depend on the key and mode, so they are worked out again after each
    // change.
    if (_core)
        _core->remapper().updatePadChords();
}

bool HeadlessProgram::handlePortChange(MidiPortChange change)
{
    const int program = _settings.program();
    // The output may now lead to a synthesiser that has not been given the program, so a stored
    // one in the range 0 to 127 is set again.
    if (change == MidiPortChange::OUTPUT_CHANGED && _core && program >= 0 && program < 128)
        _core->remapper().program(program);
    return true;
}

// ---- the controls' commands ----

void HeadlessProgram::runCommand(ControlCommand command, unsigned int value, bool done)
{
    if (!_core || !_console)
        return;
    MidiRemapper& remapper = _core->remapper();
    KeyState* keyState = KeyState::INSTANCE();
    // Read once for the style, latch and tempo cases. Those cases do not change the play state;
    // they print it and, for latch and tempo, store it in the settings.
    const PlayState play = remapper.play().state();
    switch (command) {
    case ControlCommand::KEY_UP:
    case ControlCommand::KEY_DOWN:
    case ControlCommand::MODE_NEXT:
    case ControlCommand::MODE_PREVIOUS:
        if (command == ControlCommand::KEY_UP || command == ControlCommand::KEY_DOWN)
            keyState->key((keyState->key() + (command == ControlCommand::KEY_UP ? 1 : 11)) % 12);
        else if (command == ControlCommand::MODE_NEXT)
            keyState->mode(ModeFactory::nextMode(keyState->mode()->name()));
        else
            keyState->mode(ModeFactory::prevMode(keyState->mode()->name()));
        // Both are stored for all four commands, read back from the key state after the change.
        _settings.key(keyState->key());
        _settings.mode(static_cast<int>(keyState->mode()->name()));
        break;
    case ControlCommand::EDIT_PLAY:
        keyState->playMode(!keyState->playMode());
        _console->field(StatusLine::PLAY, keyState->playMode() ? "Play" : "Edit");
        break;
    case ControlCommand::SUGGEST_MODE_NEXT:
        _suggest = nextSuggestMode(_suggest);
        _console->suggestMode(_suggest);
        _settings.suggestMode(static_cast<int>(_suggest));
        break;
    case ControlCommand::VOICE_LEADING:
        remapper.voiceLeading(!remapper.voiceLeading());
        _settings.voiceLeading(remapper.voiceLeading());
        _console->field(StatusLine::VOICE_LEADING, remapper.voiceLeading() ? "Voice leading" : "");
        break;
    case ControlCommand::PANIC:
        // When the MIDI side has already silenced the notes only the line is left to print;
        // otherwise the panic is asked for here.
        if (done)
            std::cout << "All notes off" << std::endl;
        else
            remapper.panic();
        break;
    case ControlCommand::STYLE_NEXT:
    case ControlCommand::STYLE_PREVIOUS:
        std::cout << "Play style: " << PlaySettings::label(play.settings.style) << std::endl;
        break;
    case ControlCommand::LATCH:
        std::cout << (play.latch ? "Latch: on" : "Latch: off") << std::endl;
        _settings.latch(play.latch);
        break;
    case ControlCommand::TAP_TEMPO:
    case ControlCommand::TEMPO:
        std::cout << "Tempo: " << PlayState::tempoText(play.internalTempo) << " BPM" << std::endl;
        _settings.tempo(play.internalTempo);
        break;
    case ControlCommand::PAD_SET_NEXT:
    case ControlCommand::PAD_SET_PREVIOUS:
    case ControlCommand::PAD_SET_SELECT: {
        // PAD_SET_SELECT uses the value that came with the command as its position, while next and
        // previous move one step from the current place.
        const QString file = command == ControlCommand::PAD_SET_SELECT
            ? PadSetFolder::at(_padSetPlace, value)
            : PadSetFolder::step(_padSetPlace, command == ControlCommand::PAD_SET_NEXT ? 1 : -1);
        if (file.isEmpty()) {
            std::cout << "No folder of pad sets: open a pad set first" << std::endl;
            break;
        }
        // A file that does not load is stepped past next time, and has said why.
        _padSetPlace = file;
        std::string failure;
        if (!PadSetFile::load(remapper, file, &failure)) {
            std::cout << failure << std::endl;
            break;
        }
        // Stored only after a successful load, so a broken file is not recorded as the last pad
        // set.
        _settings.lastPadSet(file);
        // The new set may use other notes, and the control table was built from the old ones.
        if (_controls)
            _controls->padsMoved();
        std::cout << "Pad set: " << file.toStdString() << std::endl;
        break;
    }
    case ControlCommand::SAVE_TAKE:
        if (_takes)
            _takes->saveTake();
        break;
    default:
        break;
    }
}

void HeadlessProgram::learnStatus(const std::string& text)
{
    if (_console)
        _console->field(StatusLine::LEARN, text);
}

void HeadlessProgram::statusMessage(const std::string& text)
{
    // What the console has not said already (a bound control is said where it is bound).
    if (text.rfind("Bound ", 0) != 0)
        std::cout << text << std::endl;
}
