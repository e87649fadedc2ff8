#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <string>

// The one status line of the program: fixed fields in a fixed order, then one message slot. A
// field shows while it holds text; a message shows for MESSAGE_TIME or until the next one. The
// window draws it under the key label; without a window the console prints it on each change.
// [GUI] only: the MIDI side's news reaches it after the GUI thread has drained it.
class StatusLine {
public:
    using Clock = std::chrono::steady_clock;

    // In the order they are shown.
    enum Field : std::size_t {
        // "Edit" or "Play".
        PLAY,
        VOICE_LEADING,
        STYLE,
        LATCH,
        TEMPO,
        BORROWING,
        // A step of learning a control or the pads.
        LEARN,
        // Notes the MIDI side could not pass on, until the next start.
        LOST,
        // No synthesiser on the output.
        OUTPUT,
        // What the mouse pointer is over (a pad: its chord and what its number means).
        POINTER,
        FIELD_COUNT
    };

    static constexpr Clock::duration MESSAGE_TIME = std::chrono::seconds(5);
    // Between two fields, and before the message.
    static constexpr const char* SEPARATOR = "    ";

    // Empty text hides the field. True when the line changed.
    bool field(Field which, const std::string& text);
    const std::string& field(Field which) const { return _fields[which]; }
    // Shown from now for MESSAGE_TIME, replacing the one before. True when the line changed.
    bool message(const std::string& text, Clock::time_point now = Clock::now());
    // The message shown at now, empty when none is.
    std::string message(Clock::time_point now = Clock::now()) const;
    // When the message shown goes; Clock::time_point::max() when none is shown.
    Clock::time_point messageEnds() const;

    // The line as shown at now: the fields that hold text, then the message.
    std::string text(Clock::time_point now = Clock::now()) const;

private:
    std::array<std::string, FIELD_COUNT> _fields;
    std::string _message;
    Clock::time_point _messageEnds {};
};
