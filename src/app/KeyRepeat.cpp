#include "app/KeyRepeat.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>

bool KeyRepeat::makeDetectable()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return false;
    Bool supported = False;
    // A round trip on the toolkit's own connection: the flag is the connection's.
    const Bool set = XkbSetDetectableAutoRepeat(x11->display(), True, &supported);
    return set && supported;
}
