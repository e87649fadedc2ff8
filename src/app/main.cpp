#include "app/GLWidget.h"
#include "app/Startup.h"
#include "util/ResourceLocator.h"

#include <QApplication>
#include <QSurfaceFormat>

int main(int argc, char** argv)
{
    // Before the application object, so every OpenGL context gets legacy immediate mode.
    QSurfaceFormat::setDefaultFormat(GLWidget::contextFormat());
    GLWidget::chooseSoftwareThreads();
    // A scene without texts shows neither chords nor key: stop before any window or MIDI port
    // opens, having said which font was looked for where.
    if (!ResourceLocator::fontReady(ResourceLocator::FONT))
        return 1;
    QApplication app(argc, argv);
    Startup startup(argc, argv);
    return startup.run();
}
