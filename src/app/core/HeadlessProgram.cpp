#include "app/core/HeadlessProgram.h"

#include "app/core/TakeKeeper.h"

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
{
}

int HeadlessProgram::run()
{
    if (_signals.received() != 0)
        return 0;
    InstrumentCore core(
        _session ? _session->clientId() : MidiPortPolicy::JACK_CLIENT, !_line.noHistory(), false);
    _core = &core;
    // Nothing plays it: ended with code 1 (a service started before its sound server is started
    // again), the engine having said why.
    if (!core.engine().available()) {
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
    keyState->addListener(this);
    core.ports().addListener(this);
    _settings.onProblem([](const std::string& problem) { std::cout << problem << std::endl; });

    // What a window would restore, without its menus.
    InstrumentCore::restoreKey(_settings);
    remapper.voiceLeading(_settings.voiceLeading());
    const int channel = _settings.outputChannel();
    if (channel >= 0 && channel < 16)
        remapper.outputChannel(static_cast<unsigned int>(channel));
    const int program = _settings.program();
    if (program >= 0 && program < 128)
        remapper.program(program);
    remapper.play().tempo(_settings.tempo());
    remapper.play().velocityCurve(_settings.velocityCurve());
    remapper.sustain(_settings.sustain());
    SuggestMode suggest = SuggestMode::TONAL;
    for (int i = 0; i < 3 && static_cast<int>(suggest) != _settings.suggestMode(); ++i)
        suggest = nextSuggestMode(suggest);
    // No one edits the pads here: every hit is played to be counted.
    keyState->playMode(true);
    console.field(StatusLine::PLAY, "Play");
    console.field(StatusLine::VOICE_LEADING, remapper.voiceLeading() ? "Voice leading" : "");
    console.suggestMode(suggest);

    InstrumentCore::openFirstPadSet(
        _line, _settings, _session, [&remapper](const QString& file, std::string& failure) {
            return PadSetFile::load(remapper, file, &failure);
        });

    // What a frame would have drained, when the pads pile up faster than the ticks drain them.
    QSocketNotifier padEvents(remapper.eventFd(), QSocketNotifier::Read);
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
    connected = !core.outputConnected();
    output();
    core.onTick(output);
    // The JACK server went: nothing can play any more (the engine has said so).
    core.onTick([&core] {
        if (core.engine().stopped())
            QCoreApplication::exit(1);
    });
    core.onTick([&] {
        const std::size_t lost = remapper.losses().notes();
        console.field(
            StatusLine::LOST, lost == 0 ? "" : std::to_string(lost) + " MIDI messages lost");
    });

    // Everything the output plays is kept, as takes; SIGUSR1 saves the last one.
    TakeKeeper takes(core.engine(), remapper, TakeKeeper::silenceSeconds());
    _signals.onCommand(SIGUSR1, [&takes] { takes.saveTake(); });

    console.start();
    if (_session) {
        _session->pads(&remapper);
        _session->opened();
    }
    _signals.onQuit([] { QCoreApplication::quit(); });
    const int code = _signals.received() != 0 ? 0 : QCoreApplication::exec();
    _signals.onQuit(nullptr);
    _signals.onCommand(SIGUSR1, nullptr);
    core.quit();
    keyState->removeListener(this);
    _core = nullptr;
    return code;
}

void HeadlessProgram::handleKeyStateChanged()
{
    if (_core)
        _core->remapper().updatePadChords();
}

bool HeadlessProgram::handlePortChange(MidiPortChange change)
{
    const int program = _settings.program();
    if (change == MidiPortChange::OUTPUT_CHANGED && _core && program >= 0 && program < 128)
        _core->remapper().program(program);
    return true;
}
