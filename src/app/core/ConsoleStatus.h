#pragma once

#include "key/KeyStateListener.h"
#include "stat/SuggestMode.h"
#include "util/StatusLine.h"

#include <iosfwd>
#include <string>

// The status line without a window: one console line each time what the window would show
// changes, in the window's words: the key and the mode as the key label names them, the status
// line's fields, the suggestion mode as its label names it. Messages are said on lines of their
// own by whoever has them. [GUI] only; it hears the key state while it lives.
class ConsoleStatus : public KeyStateListener {
public:
    explicit ConsoleStatus(std::ostream& out);
    ~ConsoleStatus() override;

    // One field of the status line; empty text hides it.
    void field(StatusLine::Field field, const std::string& text);
    void suggestMode(SuggestMode mode);
    // The key or the mode changed.
    void handleKeyStateChanged() override;
    // Nothing is printed before this: start-up sets the fields, then the first line shows them.
    void start();

    // The line as printed last.
    const std::string& line() const { return _printed; }

private:
    // Prints the line when it differs from the one printed last.
    void update();

    std::ostream& _out;
    StatusLine _status;
    SuggestMode _suggestMode;
    bool _started;
    std::string _printed;
};
