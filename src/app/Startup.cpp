#include "app/Startup.h"

#include "app/Controls.h"
#include "app/KeyRepeat.h"
#include "app/Window.h"
#include "app/core/CommandLine.h"
#include "app/core/InstrumentCore.h"
#include "app/core/QuitSignals.h"
#include "app/core/Session.h"
#include "app/core/Settings.h"
#include "app/core/TakeKeeper.h"
#include "gfx/object/GfxFtStringObject.h"
#include "key/KeyState.h"
#include "key/gfx/KeyStateLabel.h"
#include "midi/MidiPortPolicy.h"
#include "pad/controller/PadController.h"
#include "select/ChordSelector.h"
#include "stat/PadStatistics.h"
#include "stat/gfx/ChordSuggestor.h"
#include "stat/gfx/PadStatBoxPlot.h"
#include "util/ResourceLocator.h"

#include <QApplication>
#include <QColor>
#include <QTimer>

#include <csignal>

#include <GL/freeglut.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

Startup::Startup(int& argc, char** argv, const CommandLine& line, Settings& settings,
    QuitSignals* quitSignals, Session* session)
    : _argc(argc)
    , _argv(argv)
    , _line(line)
    , _settings(settings)
    , _signals(quitSignals)
    , _session(session)
    , _pixmap(ResourceLocator::pixmap("res/pallomex.png", "splash image"))
    , _splash(_pixmap)
{
    // A program in a session starts hidden: no splash either.
    if (!_session)
        _splash.show();
}

void Startup::showMessage(QSplashScreen& splash, const char* message)
{
    splash.showMessage(
        QString::fromUtf8(message), Qt::AlignLeft | Qt::AlignBottom, QColor(255, 255, 255, 255));
    // The stages block the event loop, so the splash paints here, before the pause.
    splash.repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    std::this_thread::sleep_for(std::chrono::microseconds(500000));
}

int Startup::run()
{
    KeyState* keyState = KeyState::INSTANCE();
    // The quit path, as far as start-up has come: the core's (every note off, no cycle reaching
    // the pads, what was learned saved), then the scene's fonts and glyph lists are released in
    // its own context.
    std::unique_ptr<InstrumentCore> core;
    GLWidget* sceneUp = nullptr;
    Window* windowUp = nullptr;
    const auto quit = [&](int code) {
        // The takes go before the window: nothing reaches them from here on.
        if (_signals)
            _signals->onCommand(SIGUSR1, nullptr);
        if (windowUp)
            windowUp->takeKeeper(nullptr);
        if (_session)
            _session->alsoSaves(nullptr);
        if (core)
            core->quit();
        if (sceneUp)
            sceneUp->makeCurrent();
        return code;
    };
    // Each stage's message; true when a quitting signal came, and start-up ends there.
    const auto interrupted = [&](const char* message) {
        if (!_session)
            showMessage(_splash, message);
        return _signals && _signals->received() != 0;
    };

    if (interrupted("Initializing GLUT"))
        return quit(0);
    glutInit(&_argc, _argv);

    if (interrupted("Initializing MIDI Engine"))
        return quit(0);
    // The engine on its ports, the remapper, the statistics with what was learned before.
    core = std::make_unique<InstrumentCore>(
        _session ? _session->clientId() : MidiPortPolicy::JACK_CLIENT, !_line.noHistory(), true);
    MidiPortWatcher& midiPorts = core->ports();

    if (interrupted("Initializing UI"))
        return quit(0);
    Window window;
    window.resize(window.sizeHint());
    window.midiPorts(&midiPorts);
    sceneUp = &window.glWidget();
    windowUp = &window;
    // A held key sends no releases until it is let go, however late its events are read
    // (PALLOMEX_DETECTABLE_REPEAT=0 leaves the server's repeats as they are: the timestamps
    // then tell them).
    const char* detectable = std::getenv("PALLOMEX_DETECTABLE_REPEAT");
    window.detectableRepeat(
        (!detectable || std::string(detectable) != "0") && KeyRepeat::makeDetectable());
    // Said while the output has no port: the scene lights, but nothing sounds.
    core->onTick([&window, &core] { window.outputConnected(core->outputConnected()); });
    window.outputConnected(core->outputConnected());

    if (interrupted("Initializing UI Components"))
        return quit(0);
    keyState->key(0);

    if (interrupted("Initializing PadController"))
        return quit(0);
    PadController padController(core->remapper());
    window.glWidget().addGfxObject(&padController.padControllerObject());
    window.padController(&padController);
    keyState->addListener(&padController);
    // After the remapper: a new output port hears the instrument once it is in place.
    midiPorts.addListener(&window);
    // Everything the output plays is kept, as takes to save; SIGUSR1 saves the last one.
    TakeKeeper takes(core->engine(), padController.remapper(), TakeKeeper::silenceSeconds());
    window.takeKeeper(&takes);
    if (_signals)
        _signals->onCommand(SIGUSR1, [&takes] { takes.saveTake(); });

    if (interrupted("Initializing ChordSelector"))
        return quit(0);
    ChordSelector chordSelector(core->engine(), padController.remapper());
    chordSelector.translate(80.0f, 0.0f, 0.0f);
    window.glWidget().addGfxObject(&chordSelector);
    window.chordSelector(&chordSelector);
    keyState->addListener(&chordSelector);

    if (interrupted("Initializing Labels"))
        return quit(0);
    KeyStateLabel keyLabel;
    keyLabel.translate(-55.0f, 65.0f, 0.0f);
    window.glWidget().addGfxObject(&keyLabel);
    keyLabel.updateText();
    keyState->addListener(&keyLabel);

    if (interrupted("Initializing Statistics"))
        return quit(0);
    PadStatistics& statistics = core->statistics();
    PadStatBoxPlot boxPlot(statistics);
    boxPlot.translate(-95.0f, -40.0f, 0.0f);
    // The core read the history before the plot listened: it shows what was read at once.
    boxPlot.handleChange();
    // A history file that could not be used says so once the window is up.
    if (!core->historyProblem().isEmpty())
        window.tellProblem(QStringLiteral("History not read"), core->historyProblem());
    core->history().tell([&window](const QString& problem) {
        window.tellProblem(QStringLiteral("History not saved"), problem);
    });
    window.history(&core->history());
    window.boxPlot(&boxPlot);
    window.glWidget().addGfxObject(&boxPlot);

    if (interrupted("Initializing ChordSuggestor"))
        return quit(0);
    ChordSuggestor suggestor(
        padController.remapper(), padController.padControllerObject(), chordSelector, statistics);
    padController.remapper().addPadEventListener(&suggestor);
    window.suggestor(&suggestor);
    std::string suggestText = "Suggest Mode: Tonal";
    GfxFtStringObject suggestLabel(suggestText, "fonts/FreeSans.ttf");
    suggestLabel.setFontSize(7);
    suggestLabel.translate(-55.0f, -70.0f, 0.0f);
    window.glWidget().addGfxObject(&suggestLabel);
    window.suggestLabel(&suggestLabel);

    // The controls bound to commands, read before the MIDI side hears a control; a file that
    // cannot be used says so once the window is up.
    // Under a session manager they are the session's, written when it saves.
    Controls controls(window, padController, !_line.noControls(),
        _session ? _session->controlsFile().toStdString() : ControlsFile::defaultPath());
    if (_session) {
        controls.deferWrites([this] { _session->changed(); });
        _session->alsoSaves([&controls](std::string& failure) { return controls.write(failure); });
    }
    const QString controlsProblem = controls.load();
    if (!controlsProblem.isEmpty())
        window.tellProblem(QStringLiteral("Controls not read"), controlsProblem);
    controls.tell([&window](const QString& problem) {
        window.tellProblem(QStringLiteral("Controls not saved"), problem);
    });
    controls.suggestor(&suggestor);
    controls.settings(&_settings);
    window.controls(&controls);

    // The first press sounds: the first pad set of the order that opens. One that does not load
    // says so once the window is up and changes nothing: the next in that order is opened.
    _settings.onProblem([&window](const std::string& problem) {
        std::cout << problem << std::endl;
        window.statusMessage(problem);
    });
    window.settings(&_settings);
    // Under a session manager: the session's save, the window hidden on close, no questions.
    if (_session)
        window.session(_session);
    window.restoreSettings();
    InstrumentCore::openFirstPadSet(
        _line, _settings, _session, [&window](const QString& file, std::string& failure) {
            return window.openPadSet(file, &failure);
        });

    window.setPlayMode(false);
    if (_session) {
        _session->pads(&padController.remapper());
        _session->opened();
        // Shown as the session kept it; a new session starts hidden.
        if (_settings.windowShown())
            window.show();
    } else {
        window.show();
        _splash.finish(&window);
    }
    if (_signals) {
        if (_signals->received() != 0)
            return quit(0);
        // From now on a quitting signal quits without a question; what was not saved is kept.
        _signals->onQuit([&window] {
            window.quitWithoutQuestions();
            QCoreApplication::quit();
        });
    }
    // Pads left unsaved by a quit by signal (never under a session manager: it keeps them).
    if (!_session)
        window.offerUnsaved();

    // finish() turns the event loop until the window shows: a Quit typed then came before exec()
    // and would be lost, leaving a program without a window. Under a session manager the
    // window may stay hidden: the manager's SIGTERM ends the program.
    const int code = (_session || window.isVisible()) ? QApplication::exec() : 0;
    if (_signals)
        _signals->onQuit(nullptr);
    return quit(code);
}
