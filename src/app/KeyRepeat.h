#pragma once

// Asks the X server for detectable auto-repeat, XKB's per-client flag, on the connection the
// toolkit reads: a held key then sends presses only, no release until it is let go, however late
// the program reads its events. GUI thread, once the application object exists.
class KeyRepeat {
public:
    KeyRepeat() = delete;

    // True when the server set the flag; false off X or where XKB cannot.
    static bool makeDetectable();
};
