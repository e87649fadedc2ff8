#pragma once

#include <QPixmap>
#include <QSplashScreen>

class CommandLine;
class QuitSignals;
class Session;
class Settings;

// The program's start-up and shutdown: the splash screen, the nine start-up stages, the event loop
// and the destruction of every component in reverse order. GUI thread only. Needs the
// QApplication to exist already; run() once per process (GLUT initialises once). Under a session
// manager there is no splash and no pause between the stages, the window shows only when the
// session says so, and the session's own files stand in for the user's.
class Startup {
public:
    // Loads the splash image and shows the splash screen. The command line, the settings, the
    // signal watch (none: signals keep their default action) and the session (none: no session
    // manager) outlive the start-up.
    Startup(int& argc, char** argv, const CommandLine& line, Settings& settings,
        QuitSignals* quitSignals = nullptr, Session* session = nullptr);

    // The stages, the closing steps and the event loop; returns the loop's exit code.
    int run();

    QSplashScreen& splash() { return _splash; }

    // Writes a stage message white at the bottom left of the splash screen, then pauses.
    static void showMessage(QSplashScreen& splash, const char* message);

private:
    int& _argc;
    char** _argv;
    const CommandLine& _line;
    Settings& _settings;
    QuitSignals* _signals;
    Session* _session;
    QPixmap _pixmap;
    QSplashScreen _splash;
};
