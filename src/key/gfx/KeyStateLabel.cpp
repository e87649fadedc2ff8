/*
 * Draws the key and the mode as two separate texts. A state change rebuilds both strings from
 * KeyState, and drawing only puts out what was last set. The constructor neither sets a text nor
 * registers as a listener, so both are left to the label's user.
 */
#include "key/gfx/KeyStateLabel.h"

#include "key/KeyState.h"

const std::string keyText = KeyState::KEY_PREFIX;
const std::string modeText = KeyState::MODE_PREFIX;

namespace {

void setUpLabel(GfxFtStringObject& label, float x)
{
    label.setFontSize(7);
    label.translate(x, 0.0f, 0.0f);
    label.color(255, 255, 255, 255);
    label.emission(1.0f);
}

}

KeyStateLabel::KeyStateLabel()
    : _keyLabel("fonts/FreeSans.ttf")
    , _modeLabel("fonts/FreeSans.ttf")
{
    setUpLabel(_keyLabel, 0.0f);
    setUpLabel(_modeLabel, 50.0f);
}

void KeyStateLabel::updateText()
{
    KeyState* state = KeyState::INSTANCE();
    std::string key = keyText + KeyState::getKeyString(state->key());
    std::string mode = modeText + state->mode()->label();
    _keyLabel.setText(key);
    _modeLabel.setText(mode);
}

void KeyStateLabel::handleKeyStateChanged()
{
    updateText();
}

void KeyStateLabel::drawComponent()
{
    _keyLabel.drawObject();
    _modeLabel.drawObject();
}
