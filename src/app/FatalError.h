#pragma once

#include <string>

// An error that ends the program at start: said on standard error and, where a display can be
// opened, in a message box titled "Chord Pallomex cannot start", so that someone who started
// the program from the desktop sees it too. GUI thread, before the event loop.
class FatalError {
public:
    FatalError() = delete;

    static constexpr const char* TITLE = "Chord Pallomex cannot start";

    // Tells the error (the console line is the caller's when console is false) and returns code.
    static int tell(int& argc, char** argv, const std::string& text, int code, bool console = true);
    // Whether the X display the toolkit would open can be opened: QApplication ends the process
    // where it cannot.
    static bool displayOpens();
};
