/*
 * Holds one table row for each command and looks rows up by command or by a file's id; it also
 * scales a control's value to a tempo. A command's number is its row's index, so the enum and the
 * table must change together. A row left out would still compile, shift the rows after it and
 * leave the last with null texts.
 */
#include "control/ControlCommand.h"

#include <array>

namespace {

using Info = ControlCommandInfo;

// In the order of ControlCommand.
const std::array<Info, static_cast<std::size_t>(ControlCommand::COUNT)> INFO = { {
    { "", "", 0, false, false, false },
    { "key-up", "Key up", Info::ANY, false, false, false },
    { "key-down", "Key down", Info::ANY, false, false, false },
    { "mode-next", "Next mode", Info::ANY, false, false, false },
    { "mode-previous", "Previous mode", Info::ANY, false, false, false },
    { "edit-play", "Edit or play", Info::ANY, false, false, false },
    { "suggest-mode-next", "Next suggestion mode", Info::ANY, false, false, false },
    { "voice-leading", "Voice leading", Info::ANY, false, false, false },
    { "style-next", "Next style", Info::ANY, true, false, false },
    { "style-previous", "Previous style", Info::ANY, true, false, false },
    { "latch", "Latch", Info::ANY, true, false, false },
    { "tap-tempo", "Tap tempo", Info::ANY, true, false, false },
    { "tempo", "Tempo", Info::CC, true, true, false },
    { "panic", "All notes off", Info::ANY, true, false, false },
    { "pad-set-next", "Next pad set", Info::ANY, false, false, false },
    { "pad-set-previous", "Previous pad set", Info::ANY, false, false, false },
    { "pad-set-select", "Pad set by program", Info::PROGRAM, false, false, false },
    { "play-suggested", "Play the suggested chord", Info::CC | Info::NOTE, true, false, true },
    { "save-take", "Save take", Info::ANY, false, false, false },
    { "learn", "Learn a control", Info::ANY, false, false, false },
} };

// Kept at file scope because controlCommandInfo() returns a reference to it.
const Info NO_INFO = { "", "", 0, false, false, false };

} // namespace

const ControlCommandInfo& controlCommandInfo(ControlCommand command)
{
    const auto index = static_cast<std::size_t>(command);
    // COUNT, or a number cast from beyond it, falls outside the table and gets the empty row.
    return index < INFO.size() ? INFO[index] : NO_INFO;
}

std::optional<ControlCommand> controlCommandOfId(std::string_view id)
{
    // The search starts after row 0, as NONE is no command a file can name. Ids must match
    // exactly, case included.
    for (std::size_t i = 1; i < INFO.size(); ++i)
        if (id == INFO[i].id)
            return static_cast<ControlCommand>(i);
    return std::nullopt;
}

unsigned int tempoOfValue(unsigned int value)
{
    // Both sides of the fraction are doubled so that half the divisor, 127, is whole and rounds to
    // the nearest. 0 gives 20, 64 gives 20 + 35967 / 254 = 161, and 127 gives 300.
    return 20 + (2 * value * 280 + 127) / 254;
}
