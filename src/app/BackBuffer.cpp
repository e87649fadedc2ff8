/*
 * Asks GLX for the age of the current drawable's back buffer, and falls back on the caller's word
 * about the renderer when the extension is not listed.
 */
#include "app/BackBuffer.h"

#include <GL/glx.h>

#include <cstring>

#ifndef GLX_BACK_BUFFER_AGE_EXT
#define GLX_BACK_BUFFER_AGE_EXT 0x20F4
#endif

bool BackBuffer::keepsLastFrame(bool softwareRenderer)
{
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable)
        return false;
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (extensions && std::strstr(extensions, "GLX_EXT_buffer_age")) {
        // Age 0 means undefined contents.
        unsigned int age = 0;
        glXQueryDrawable(display, drawable, GLX_BACK_BUFFER_AGE_EXT, &age);
        return age == 1;
    }
    return softwareRenderer;
}
