#include "app/Startup.h"

#include "app/CommandLine.h"
#include "app/Settings.h"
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
#include <QTimer>

#include <GL/freeglut.h>

#include <chrono>
#include <string>
#include <thread>

Startup::Startup(int& argc, char** argv, const CommandLine& line, Settings& settings)
    : _argc(argc)
    , _argv(argv)
    , _line(line)
    , _settings(settings)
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

int Startup::run()
{
    KeyState* keyState = KeyState::INSTANCE();

    showMessage(_splash, "Initializing GLUT");
    glutInit(&_argc, _argv);

    showMessage(_splash, "Initializing MIDI Engine");
    MidiEngine engine;
    engine.initialize();
    // Ports that appear, go or are picked in the MIDI menu, looked at five times a second.
    MidiPortWatcher midiPorts(engine);
    // The MIDI side only raises flags (the JACK server went away); the GUI thread tells.
    QTimer midiStatus;
    QObject::connect(&midiStatus, &QTimer::timeout, [&engine, &midiPorts] {
        engine.reportStatus();
        midiPorts.poll();
    });
    midiStatus.start(200);

    showMessage(_splash, "Initializing UI");
    Window window;
    window.resize(window.sizeHint());
    window.midiPorts(&midiPorts);

    showMessage(_splash, "Initializing UI Components");
    keyState->key(0);

    showMessage(_splash, "Initializing PadController");
    PadController padController(engine);
    window.glWidget().addGfxObject(&padController.padControllerObject());
    window.padController(&padController);
    keyState->addListener(&padController);
    midiPorts.addListener(&padController.remapper());

    showMessage(_splash, "Initializing ChordSelector");
    ChordSelector chordSelector(engine, padController.remapper());
    chordSelector.translate(80.0f, 0.0f, 0.0f);
    window.glWidget().addGfxObject(&chordSelector);
    window.chordSelector(&chordSelector);

    showMessage(_splash, "Initializing Labels");
    KeyStateLabel keyLabel;
    keyLabel.translate(-55.0f, 65.0f, 0.0f);
    window.glWidget().addGfxObject(&keyLabel);
    keyLabel.updateText();
    keyState->addListener(&keyLabel);
    window.statusLabel(&keyLabel.statusLine());

    showMessage(_splash, "Initializing Statistics");
    PadStatistics statistics;
    // Counted on the MIDI side, which loses no hit; the box plot hears of it on this thread.
    padController.remapper().countInto(&statistics);
    PadStatBoxPlot boxPlot(statistics);
    boxPlot.translate(-95.0f, -40.0f, 0.0f);
    window.boxPlot(&boxPlot);
    window.glWidget().addGfxObject(&boxPlot);

    showMessage(_splash, "Initializing ChordSuggestor");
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

    window.setPlayMode(false);
    window.show();
    _splash.finish(&window);

    // finish() turns the event loop until the window shows: a Quit typed then came before exec()
    // and would be lost, leaving a program without a window.
    const int code = window.isVisible() ? QApplication::exec() : 0;

    // Every note off while the MIDI side still runs, then no cycle may reach the remapper or the
    // pad grid once they start to go: this thread runs what is left of the MIDI side.
    padController.remapper().releaseAll();
    engine.closeInput();
    // Fonts and glyph lists of the scene objects are released in the scene's own context.
    window.glWidget().makeCurrent();
    return code;
}
