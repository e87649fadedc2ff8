#include "app/Startup.h"

#include "app/Window.h"
#include "key/KeyState.h"
#include "key/KeyStateLabel.h"
#include "midi/MidiEngine.h"
#include "midi/MidiPortWatcher.h"
#include "pad/midi/PadController.h"

#include <QApplication>
#include <QColor>
#include <QTimer>

#include <GL/freeglut.h>

#include <chrono>
#include <thread>

Startup::Startup(int& argc, char** argv)
    : _argc(argc)
    , _argv(argv)
    , _pixmap("res/pallomex.png")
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

    showMessage(_splash, "Initializing Labels");
    KeyStateLabel keyLabel;
    keyLabel.translate(-55.0f, 65.0f, 0.0f);
    window.glWidget().addGfxObject(&keyLabel);
    keyLabel.updateText();
    keyState->addListener(&keyLabel);

    showMessage(_splash, "Initializing Statistics");

    showMessage(_splash, "Initializing ChordSuggestor");

    window.setPlayMode(false);
    window.show();
    _splash.finish(&window);

    const int code = QApplication::exec();

    // No MIDI callback may reach the remapper or the pad grid once they start to go.
    engine.closeInput();
    // Fonts and glyph lists of the scene objects are released in the scene's own context.
    window.glWidget().makeCurrent();
    return code;
}
