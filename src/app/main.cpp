#include "app/GLWidget.h"
#include "app/Startup.h"

#include <QApplication>
#include <QSurfaceFormat>

int main(int argc, char** argv)
{
    // Before the application object, so every OpenGL context gets legacy immediate mode.
    QSurfaceFormat::setDefaultFormat(GLWidget::contextFormat());
    QApplication app(argc, argv);
    Startup startup(argc, argv);
    return startup.run();
}
