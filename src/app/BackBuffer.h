#pragma once

// Whether the window's back buffer still holds the last frame drawn into it, so that a frame may
// redraw only what changed. GUI thread, with the scene's context current.
class BackBuffer {
public:
    // GLX_EXT_buffer_age when the driver offers it (the age must be 1: the last frame). Without
    // it only Mesa's software rasteriser on GLX counts: it draws into memory of its own, copies
    // it to the window on a swap and keeps it. Anything else (EGL, another driver): false.
    static bool keepsLastFrame(bool softwareRenderer);
};
