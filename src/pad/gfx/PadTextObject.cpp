#include "pad/gfx/PadTextObject.h"

#include <string>

namespace {

const char* const FONT_FILE = "fonts/FreeSans.ttf";
// Where the label starts and how far right any text may reach: 2 units in from the pad's edges.
const float MARGIN = 2.0f;
const float RIGHT_EDGE = 18.0f;
// Widths are whole units, cut down: two more keep a blank of one or two between label and name.
const float GAP = 2.0f;
// The chord's name on the lowest line, the label above it.
const float LABEL_Y = 6.0f;
const unsigned int NAME_SIZE = 3;
const unsigned int SMALLEST_NAME_SIZE = 2;
// Near-black on the idle pad's grey: well over 4.5 : 1.
const int KEY_GREY = 48;

void setUpText(GfxFtStringObject& text, unsigned int size, const char* content)
{
    text.setFontSize(size);
    text.setText(content);
    text.setDepth(0.2f);
    text.color(16, 16, 16, 255);
    text.emission(1.0f);
}

}

PadTextObject::PadTextObject(float a, float b, float c)
    : padObject(a, b, c)
    , labelText(FONT_FILE)
    , octaveText(FONT_FILE)
    , keyText(FONT_FILE)
    , voicingText(FONT_FILE)
    , nameText(FONT_FILE)
    , _outline(24.0f, 24.0f, 2.0f)
{
    setUpText(labelText, 5, "empty");
    labelText.translate(MARGIN, LABEL_Y, 3.0f);
    setUpText(octaveText, 4, "-");
    octaveText.translate(2.0f, 18.0f - octaveText.height(), 3.0f);
    // Small and dark grey: it names the key without competing with the chord's label, and reads.
    setUpText(keyText, 3, "");
    keyText.color(KEY_GREY, KEY_GREY, KEY_GREY, 255);
    setUpText(voicingText, 3, "");
    voicingText.translate(MARGIN, LABEL_Y, 3.0f);
    setUpText(nameText, NAME_SIZE, "");
    nameText.translate(MARGIN, MARGIN, 3.0f);
    // Two units wider than the pad all round, its top just above the plate and below the pad's.
    _outline.translate(-2.0f, -2.0f, 0.5f);
    _outline.color(255, 190, 0, 255);
    _outline.emission(1.0f);
    _outline.visible(false);
}

void PadTextObject::outline(bool on)
{
    _outline.visible(on);
}

void PadTextObject::setChordName(const std::string& name)
{
    nameText.setFontSize(NAME_SIZE);
    nameText.setText(name.c_str());
    if (MARGIN + nameText.width() > RIGHT_EDGE)
        nameText.setFontSize(SMALLEST_NAME_SIZE);
}

void PadTextObject::setVoicingName(const std::string& name)
{
    voicingText.setText(name.c_str());
    const float after = MARGIN + labelText.width() + GAP;
    if (after + voicingText.width() <= RIGHT_EDGE)
        voicingText.translate(after, LABEL_Y, 3.0f);
    else
        voicingText.translate(MARGIN, LABEL_Y + labelText.height() + GAP, 3.0f);
}

void PadTextObject::setKey(const std::string& key)
{
    keyText.setText(key.c_str());
    keyText.translate(18.5f - keyText.width(), 18.5f - keyText.height(), 3.0f);
}

void PadTextObject::setOctave(unsigned int octave)
{
    if (octave == 0) {
        octaveText.setText("-");
    } else if (octave <= 9) {
        const char digit[2] = { static_cast<char>('0' + octave), '\0' };
        octaveText.setText(digit);
    } else {
        // A pad set file may hold any octave; one character past '9' would be no digit, and
        // past 127 not even valid UTF-8 for the font.
        octaveText.setText(std::to_string(octave).c_str());
    }
    octaveText.translate(2.0f, 18.0f - octaveText.height(), 3.0f);
}

void PadTextObject::drawComponent()
{
    labelText.drawObject();
    octaveText.drawObject();
    keyText.drawObject();
    voicingText.drawObject();
    nameText.drawObject();
    _outline.drawObject();
    padObject.drawObject();
}
