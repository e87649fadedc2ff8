#pragma once

#include "gfx/object/GfxFtStringObject.h"
#include "gfx/object/GfxObject.h"
#include "pad/gfx/PadObject.h"

// One pad of the grid: its box with the chord label at the lower left and the octave at the
// upper left of the top face. The texts are written and drawn on the GUI thread only; the box's
// light is shared with the MIDI input thread (see PadObject).
class PadTextObject : public GfxObject {
public:
    PadTextObject(float a, float b, float c);

    // "-" for 0, else the digit; the text is placed again from its new height.
    void setOctave(unsigned int octave);

    PadObject padObject;
    GfxFtStringObject labelText;
    GfxFtStringObject octaveText;

protected:
    void drawComponent() override;
};
