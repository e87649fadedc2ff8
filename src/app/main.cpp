#include "app/CommandLine.h"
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
    if (!ResourceLocator::fontReady(ResourceLocator::FONT))
        return 1;
    QApplication app(argc, argv);
    const CommandLine line(QApplication::arguments());
    if (!line.ok()) {
        std::cerr << "pallomex: " << line.error().toStdString() << " (pallomex --help tells more)"
                  << std::endl;
        return 2;
    }
    QuitSignals quitSignals;
    Settings settings;
    Startup startup(argc, argv, line, settings, &quitSignals);
    return startup.run();
}
