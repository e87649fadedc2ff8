#pragma once

#include <QPixmap>
#include <QSplashScreen>

class CommandLine;
class QuitSignals;
class Settings;

// The program's start-up and shutdown: the splash screen, the nine start-up stages, the event loop
// and the destruction of every component in reverse order. GUI thread only. Needs the
// QApplication to exist already; run() once per process (GLUT initialises once).
class Startup {
public:
    // Loads the splash image and shows the splash screen. The command line, the settings and the
    // signal watch (none: signals keep their default action) outlive the start-up.
    Startup(int& argc, char** argv, const CommandLine& line, Settings& settings,
        QuitSignals* quitSignals = nullptr);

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
    QPixmap _pixmap;
    QSplashScreen _splash;
};
