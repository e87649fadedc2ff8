#include "app/CommandLine.h"
#include "app/FatalError.h"
#include "app/GLWidget.h"
#include "app/QuitSignals.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "util/ResourceLocator.h"

#include <QApplication>
#include <QSurfaceFormat>

#include <iostream>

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
    Settings settings;
    Startup startup(argc, argv, line, settings, &quitSignals);
    return startup.run();
}
