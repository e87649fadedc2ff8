#pragma once

#include "gfx/object/GfxBoxObject.h"
#include "gfx/object/GfxFtStringObject.h"
#include "gfx/object/GfxObject.h"
#include "pad/gfx/PadObject.h"

#include <string>

// One pad of the grid: its box with the chord label at the lower left, the chord's name in the key
// small under it, the chord's voicing small after the label, the octave at the upper left and,
// small in the upper right corner, the computer key that plays it. GUI thread only.
class PadTextObject : public GfxObject {
public:
    PadTextObject(float a, float b, float c);

    // "-" for 0, else the digit; the text is placed again from its new height.
    void setOctave(unsigned int octave);
    // The computer key that plays the pad, in the upper right corner; empty for none.
    void setKey(const std::string& key);
    // The chord's name in the key ("Dm", "G7/B"), under the label; empty for none. In smaller
    // type where it is wider than the pad.
    void setChordName(const std::string& name);
    // The voicing's short name, empty for root position; drawn after the label as it is now (set
    // the label first), or on a line of its own above it where the two do not fit in the pad.
    void setVoicingName(const std::string& name);
    // A frame around the pad, standing out from the plate: the pad asked for while the pads are
    // learned.
    void outline(bool on);
    bool outlined() const { return _outline.visible(); }

    PadObject padObject;
    GfxFtStringObject labelText;
    GfxFtStringObject octaveText;
    GfxFtStringObject keyText;
    GfxFtStringObject voicingText;
    GfxFtStringObject nameText;

protected:
    void drawComponent() override;

private:
    GfxBoxObject _outline;
};
