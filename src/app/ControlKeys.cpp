/*
 * Turns a key press into a command by reading one constant table from the top and returning the
 * first row whose key and Shift state both match. No state is kept between calls, so Controls
 * alone decides whether the command may be chosen.
 */
#include "app/ControlKeys.h"

namespace {

struct KeyCommand {
    int key;
    ControlCommand command;
    // Shift: 1 with it only, 0 without it only, -1 either (a key that needs it on some layouts).
    int shift = -1;
};

// Rows sharing a key must differ in shift, or the later one is never reached.
const KeyCommand KEYS[] = {
    { Qt::Key_Plus, ControlCommand::KEY_UP },
    { Qt::Key_Equal, ControlCommand::KEY_UP },
    { Qt::Key_Minus, ControlCommand::KEY_DOWN },
    { Qt::Key_Underscore, ControlCommand::KEY_DOWN },
    { Qt::Key_BracketRight, ControlCommand::MODE_NEXT },
    { Qt::Key_BracketLeft, ControlCommand::MODE_PREVIOUS },
    { Qt::Key_Space, ControlCommand::EDIT_PLAY },
    { Qt::Key_M, ControlCommand::SUGGEST_MODE_NEXT },
    { Qt::Key_L, ControlCommand::VOICE_LEADING },
    { Qt::Key_Pause, ControlCommand::PANIC },
    { Qt::Key_Z, ControlCommand::PLAY_SUGGESTED },
    { Qt::Key_PageDown, ControlCommand::PAD_SET_NEXT },
    { Qt::Key_PageUp, ControlCommand::PAD_SET_PREVIOUS },
    { Qt::Key_S, ControlCommand::STYLE_NEXT, 0 },
    { Qt::Key_S, ControlCommand::STYLE_PREVIOUS, 1 },
    { Qt::Key_K, ControlCommand::LATCH },
    { Qt::Key_Tab, ControlCommand::TAP_TEMPO },
};

} // namespace

ControlCommand ControlKeys::commandOf(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ControlModifier)
        return ControlCommand::NONE;
    const int shift = (modifiers & Qt::ShiftModifier) ? 1 : 0;
    // Shift+S gives shift 1: the STYLE_NEXT row wants 0 and is passed over, the next one matches.
    // Shift+M matches through -1.
    for (const KeyCommand& k : KEYS)
        if (k.key == key && (k.shift < 0 || k.shift == shift))
            return k.command;
    return ControlCommand::NONE;
}
