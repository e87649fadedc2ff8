/*
 * Reports a start-up error on the console and in a modal box, creating a temporary application
 * object when none exists, and hands the caller's exit code back unchanged.
 */
#include "app/FatalError.h"

#include <QApplication>
#include <QMessageBox>

#include <X11/Xlib.h>

#include <iostream>
#include <memory>

bool FatalError::displayOpens()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}

int FatalError::tell(int& argc, char** argv, const std::string& text, int code, bool console)
{
    if (console)
        std::cerr << "pallomex: " << text << std::endl;
    // Declared before the box, so it is destroyed after it: a widget needs a living QApplication.
    std::unique_ptr<QApplication> own;
    if (!QApplication::instance()) {
        if (!displayOpens())
            return code;
        own = std::make_unique<QApplication>(argc, argv);
    }
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(TITLE), QString::fromStdString(text),
        QMessageBox::Close);
    box.exec();
    return code;
}
