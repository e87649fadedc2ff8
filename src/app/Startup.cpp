#include "app/Startup.h"

#include "app/CommandLine.h"
#include "app/Controls.h"
#include "app/HistoryKeeper.h"
#include "app/KeyRepeat.h"
#include "app/QuitSignals.h"
#include "app/Settings.h"
#include "app/TakeKeeper.h"
#include "app/Window.h"
#include "gfx/object/GfxFtStringObject.h"
#include "key/KeyState.h"
#include "key/gfx/KeyStateLabel.h"
#include "midi/MidiEngine.h"
#include "midi/MidiPortWatcher.h"
#include "pad/controller/PadController.h"
#include "select/ChordSelector.h"
#include "stat/PadStatistics.h"
#include "stat/gfx/ChordSuggestor.h"
#include "stat/gfx/PadStatBoxPlot.h"
#include "util/ResourceLocator.h"

#include <QApplication>
#include <QColor>
#include <QFileInfo>
#include <QTimer>

#include <GL/freeglut.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

Startup::Startup(
    int& argc, char** argv, const CommandLine& line, Settings& settings, QuitSignals* quitSignals)
    : _argc(argc)
    , _argv(argv)
    , _line(line)
    , _settings(settings)
    , _signals(quitSignals)
    , _pixmap(ResourceLocator::pixmap("res/pallomex.png", "splash image"))
    , _splash(_pixmap)
{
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

namespace {

// What --starter opens: the selector's Triad column on pads 0-7 and its Seventh column on pads
// 8-15, in octave 4, as Insert puts them there.
const char* const STARTER_PAD_SET = "res/starter.xml";

// The remapper whose notes go off should the program end by exit() (the X connection broke: the
// toolkit exits at once, with no return from the event loop).
MidiRemapper* s_exitRemapper = nullptr;
HistoryKeeper* s_exitHistory = nullptr;

void notesOffAtExit()
{
    if (MidiRemapper* remapper = s_exitRemapper) {
        s_exitRemapper = nullptr;
        remapper->releaseAll();
    }
    if (HistoryKeeper* history = s_exitHistory) {
        s_exitHistory = nullptr;
        history->save();
    }
}

// The silence that parts two takes: PALLOMEX_TAKE_SILENCE seconds where set (tests that cannot
// wait ten seconds), else the record's own.
double takeSilence()
{
    const char* text = std::getenv("PALLOMEX_TAKE_SILENCE");
    const double seconds = text ? std::strtod(text, nullptr) : 0.0;
    return seconds > 0.0 ? seconds : CaptureRecord::SILENCE_SECONDS;
}

} // namespace

int Startup::run()
{
    KeyState* keyState = KeyState::INSTANCE();
    // The quit path, as far as start-up has come: every note off while the MIDI side still runs,
    // then no cycle may reach the remapper or the pad grid once they start to go (this thread
    // runs what is left of the MIDI side); the scene's fonts and glyph lists are released in its
    // own context.
    MidiEngine* engineUp = nullptr;
    MidiRemapper* remapperUp = nullptr;
    GLWidget* sceneUp = nullptr;
    HistoryKeeper* historyUp = nullptr;
    Window* windowUp = nullptr;
    const auto quit = [&](int code) {
        s_exitRemapper = nullptr;
        s_exitHistory = nullptr;
        // The takes go before the window: nothing reaches them from here on.
        if (_signals)
            _signals->onCommand(SIGUSR1, nullptr);
        if (windowUp)
            windowUp->takeKeeper(nullptr);
        if (remapperUp)
            remapperUp->releaseAll();
        if (engineUp)
            engineUp->closeInput();
        // Once no hit can be counted any more.
        if (historyUp)
            historyUp->save();
        if (sceneUp)
            sceneUp->makeCurrent();
        return code;
    };
    // Each stage's message; true when a quitting signal came, and start-up ends there.
    const auto interrupted = [&](const char* message) {
        showMessage(_splash, message);
        return _signals && _signals->received() != 0;
    };

    if (interrupted("Initializing GLUT"))
        return quit(0);
    glutInit(&_argc, _argv);

    if (interrupted("Initializing MIDI Engine"))
        return quit(0);
    MidiEngine engine;
    engine.initialize();
    engineUp = &engine;
    // Ports that appear, go or are picked in the MIDI menu, looked at five times a second.
    MidiPortWatcher midiPorts(engine);
    // The MIDI side only raises flags (the JACK server went away); the GUI thread tells.
    QTimer midiStatus;
    QObject::connect(&midiStatus, &QTimer::timeout, [&engine, &midiPorts] {
        engine.reportStatus();
        midiPorts.poll();
    });
    midiStatus.start(200);

    if (interrupted("Initializing UI"))
        return quit(0);
    Window window;
    window.resize(window.sizeHint());
    window.midiPorts(&midiPorts);
    sceneUp = &window.glWidget();
    // A held key sends no releases until it is let go, however late its events are read
    // (PALLOMEX_DETECTABLE_REPEAT=0 leaves the server's repeats as they are: the timestamps
    // then tell them).
    const char* detectable = std::getenv("PALLOMEX_DETECTABLE_REPEAT");
    window.detectableRepeat(
        (!detectable || std::string(detectable) != "0") && KeyRepeat::makeDetectable());
    // Said while the output has no port: the scene lights, but nothing sounds.
    QObject::connect(&midiStatus, &QTimer::timeout, &window,
        [&window, &midiPorts] { window.outputConnected(!midiPorts.current(false).empty()); });
    window.outputConnected(!midiPorts.current(false).empty());
    windowUp = &window;

    if (interrupted("Initializing UI Components"))
        return quit(0);
    keyState->key(0);

    if (interrupted("Initializing PadController"))
        return quit(0);
    PadController padController(engine);
    window.glWidget().addGfxObject(&padController.padControllerObject());
    window.padController(&padController);
    keyState->addListener(&padController);
    midiPorts.addListener(&padController.remapper());
    // After the remapper: a new output port hears the instrument once it is in place.
    midiPorts.addListener(&window);
    remapperUp = &padController.remapper();
    s_exitRemapper = remapperUp;
    static const bool atExit = std::atexit(&notesOffAtExit) == 0;
    (void)atExit;
    // Everything the output plays is kept, as takes to save; SIGUSR1 saves the last one.
    TakeKeeper takes(engine, padController.remapper(), takeSilence());
    window.takeKeeper(&takes);
    if (_signals)
        _signals->onCommand(SIGUSR1, [&takes] { takes.saveTake(); });

    if (interrupted("Initializing ChordSelector"))
        return quit(0);
    ChordSelector chordSelector(engine, padController.remapper());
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
    PadStatistics statistics;
    PadStatBoxPlot boxPlot(statistics);
    boxPlot.translate(-95.0f, -40.0f, 0.0f);
    // What was learned before, read before the MIDI side counts into it, the box plot listening;
    // a file that cannot be used says so once the window is up.
    HistoryKeeper history(statistics, !_line.noHistory());
    const QString historyProblem = history.load();
    if (!historyProblem.isEmpty())
        window.tellProblem(QStringLiteral("History not read"), historyProblem);
    history.tell([&window](const QString& problem) {
        window.tellProblem(QStringLiteral("History not saved"), problem);
    });
    window.history(&history);
    historyUp = &history;
    s_exitHistory = &history;
    // Counted on the MIDI side, which loses no hit; the box plot hears of it on this thread.
    padController.remapper().countInto(&statistics);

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
    Controls controls(window, padController, !_line.noControls());
    const QString controlsProblem = controls.load();
    if (!controlsProblem.isEmpty())
        window.tellProblem(QStringLiteral("Controls not read"), controlsProblem);
    controls.tell([&window](const QString& problem) {
        window.tellProblem(QStringLiteral("Controls not saved"), problem);
    });
    controls.suggestor(&suggestor);
    controls.settings(&_settings);
    window.controls(&controls);

    // The first press sounds: the pad set named on the command line, else (unless --empty) the one
    // opened or saved last, else with --starter the starter set that ships with the program. One
    // that does not load says so once the window is up and changes nothing: the next in that
    // order is opened instead.
    _settings.onProblem([&window](const std::string& problem) {
        std::cout << problem << std::endl;
        window.statusMessage(problem);
    });
    window.settings(&_settings);
    window.restoreSettings();
    const bool named = !_line.padSet().isEmpty() && window.openPadSet(_line.padSet());
    if (named) {
        _settings.lastPadSet(QFileInfo(_line.padSet()).absoluteFilePath());
    } else if (!_line.empty()) {
        const QString last = _settings.lastPadSet();
        if ((last.isEmpty() || !window.openPadSet(last)) && _line.starter())
            window.openPadSet(QString::fromStdString(ResourceLocator::path(STARTER_PAD_SET)));
    }

    window.setPlayMode(false);
    window.show();
    _splash.finish(&window);
    if (_signals) {
        if (_signals->received() != 0)
            return quit(0);
        // From now on a quitting signal quits without a question; what was not saved is kept.
        _signals->onQuit([&window] {
            window.quitWithoutQuestions();
            QCoreApplication::quit();
        });
    }
    // Pads left unsaved by a quit by signal.
    window.offerUnsaved();

    // finish() turns the event loop until the window shows: a Quit typed then came before exec()
    // and would be lost, leaving a program without a window.
    const int code = window.isVisible() ? QApplication::exec() : 0;
    if (_signals)
        _signals->onQuit(nullptr);
    return quit(code);
}
