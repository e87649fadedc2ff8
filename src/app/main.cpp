#include "app/FatalError.h"
#include "app/GLWidget.h"
#include "app/Startup.h"
#include "app/core/CommandLine.h"
#include "app/core/HeadlessProgram.h"
#include "app/core/QuitSignals.h"
#include "app/core/Session.h"
#include "app/core/Settings.h"
#include "util/ResourceLocator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSurfaceFormat>

#include <iostream>
#include <memory>

namespace {

const char* const NEEDS_DISPLAY
    = "Chord Pallomex needs a display (DISPLAY is not set or cannot be opened); "
      "start it with --no-gui to play without one.";

// The session's settings under a session manager, else the user's (only then read at all).
Settings& settingsFor(Session* session, std::unique_ptr<Settings>& own)
{
    if (session)
        return session->settings();
    own = std::make_unique<Settings>();
    return *own;
}

// --no-gui: a core application, no platform plugin, no OpenGL, no font.
int runHeadless(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const CommandLine line(QCoreApplication::arguments());
    if (!line.ok()) {
        std::cerr << "pallomex: " << line.error().toStdString() << " (pallomex --help tells more)"
                  << std::endl;
        return 2;
    }
    QuitSignals quitSignals;
    const std::unique_ptr<Session> session = Session::join(argv[0], false, quitSignals);
    if (quitSignals.received() != 0)
        return 0;
    std::unique_ptr<Settings> own;
    HeadlessProgram program(line, settingsFor(session.get(), own), quitSignals, session.get());
    return program.run();
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread starts: they all inherit the mask, so only the GUI thread reads them.
    QuitSignals::block();
    // Before anything needs a display.
    if (CommandLine::asksForHelp(argc, argv)) {
        std::cout << CommandLine(
            QStringList { QStringLiteral("pallomex"), QStringLiteral("--help") })
                         .helpText()
                         .toStdString();
        return 0;
    }
    if (CommandLine::asksForNoGui(argc, argv))
        return runHeadless(argc, argv);
    // Before any MIDI port opens: the window needs the X display.
    if (!FatalError::displayOpens()) {
        std::cerr << NEEDS_DISPLAY << std::endl;
        return 1;
    }
    // Before the application object, so every OpenGL context gets legacy immediate mode.
    QSurfaceFormat::setDefaultFormat(GLWidget::contextFormat());
    GLWidget::chooseSoftwareThreads();
    // A scene without texts shows neither chords nor key: stop before any window or MIDI port
    // opens, having said which font was looked for where.
    const std::string fontProblem = ResourceLocator::fontProblem(ResourceLocator::FONT);
    if (!fontProblem.empty()) {
        std::cerr << fontProblem << std::endl;
        return FatalError::tell(argc, argv, fontProblem, 1, false);
    }
    QApplication app(argc, argv);
    const CommandLine line(QApplication::arguments());
    if (!line.ok())
        return FatalError::tell(
            argc, argv, line.error().toStdString() + " (pallomex --help tells more)", 2);
    QuitSignals quitSignals;
    // Under a session manager nothing opens a MIDI port before the session is open.
    const std::unique_ptr<Session> session = Session::join(argv[0], true, quitSignals);
    if (quitSignals.received() != 0)
        return 0;
    std::unique_ptr<Settings> own;
    Startup startup(argc, argv, line, settingsFor(session.get(), own), &quitSignals, session.get());
    return startup.run();
}
