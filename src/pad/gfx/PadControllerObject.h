#pragma once

#include "gfx/object/GfxBoxObject.h"
#include "gfx/object/GfxObject.h"
#include "pad/gfx/PadTextObject.h"
#include "pad/midi/PadEventListener.h"

#include <cassert>
#include <vector>

// The 4 x 4 pad grid in the scene: a grey base, a dark plate and sixteen pads, pad 0 at the
// lower left. [GUI] only: pad events light the pads when the GUI thread drains them from the
// remapper.
class PadControllerObject : public GfxObject, public PadEventListener {
public:
    PadControllerObject();

    void initialize();

    PadTextObject& pad(int i)
    {
        assert(i < 16);
        return _pads[i];
    }
    // Label "empty" and octave "-"; the light is left as it is. GUI thread.
    void clearPad(unsigned int i);
    void clearPads();

    void handlePadEvent(PadEvent& e) override;
    // The pad drawn last at window pixel (x, y), OpenGL's way up; -1 for none.
    int padAt(int x, int y) const;

    // Once per frame: moves every pad's light one frame on, into the colour its box is drawn with.
    void advanceLights();

protected:
    // advanceLights(), before anything of the frame is drawn.
    void prepareFrame() override;
    void drawComponent() override;

private:
    GfxBoxObject _baseBox;
    GfxBoxObject _plateBox;
    PadTextObject _pads[16];
    std::vector<GfxObject*> _components;
};
