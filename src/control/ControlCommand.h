#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// What a control (or a command key) can run. The file names each by its id ("key-up"); the
// console and the menus by its name ("Key up").
enum class ControlCommand : std::uint8_t {
    NONE,
    KEY_UP,
    KEY_DOWN,
    MODE_NEXT,
    MODE_PREVIOUS,
    EDIT_PLAY,
    SUGGEST_MODE_NEXT,
    VOICE_LEADING,
    STYLE_NEXT,
    STYLE_PREVIOUS,
    LATCH,
    TAP_TEMPO,
    TEMPO,
    PANIC,
    PAD_SET_NEXT,
    PAD_SET_PREVIOUS,
    PAD_SET_SELECT,
    PLAY_SUGGESTED,
    SAVE_TAKE,
    LEARN,
    COUNT
};

// Where a command runs and what may run it. The MIDI side runs its own in the cycle that brings
// the control; the GUI the rest, once it hears of them.
struct ControlCommandInfo {
    // Source kinds that may be bound to it: bit 0 a control change, bit 1 a note, bit 2 a
    // program change (ControlSource::Type).
    static constexpr std::uint8_t CC = 1, NOTE = 2, PROGRAM = 4, ANY = 7;

    const char* id;
    const char* name;
    std::uint8_t sources;
    bool midiSide;
    // Acts on every value of a control change (tempo), not on its rising edge.
    bool continuous;
    // Its release (a control change below 64, a note-off) acts too.
    bool released;
};

// The command's row; NONE and COUNT have an empty one.
const ControlCommandInfo& controlCommandInfo(ControlCommand command);
// The command of a file's id; none for an unknown one.
std::optional<ControlCommand> controlCommandOfId(std::string_view id);
// Tempo's value: 20 + v x 280 / 127 beats a minute, rounded.
unsigned int tempoOfValue(unsigned int value);
