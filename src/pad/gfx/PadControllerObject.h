#pragma once

#include "gfx/object/GfxBoxObject.h"
#include "gfx/object/GfxObject.h"
#include "pad/gfx/PadTextObject.h"
#include "pad/midi/PadEventListener.h"

#include <cassert>
#include <vector>

// The 4 x 4 pad grid in the scene: a grey base, a dark plate and sixteen pads, pad 0 at the
// lower left. Pad events light the pads on the MIDI input thread (controller pads) or the GUI
// thread (keyboard pads), always under the MIDI lock; labels are set and everything is drawn on
// the GUI thread.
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

    // Called with the MIDI lock held.
    void handlePadEvent(PadEvent& e) override;

    // GUI thread, once per frame: takes the MIDI lock briefly and moves every pad's light one
    // frame on, into the colour its box is drawn with.
    void advanceLights();

protected:
    // advanceLights(), before anything of the frame is drawn.
    void prepareFrame() override;
    // Draws without the lock.
    void drawComponent() override;

private:
    GfxBoxObject _baseBox;
    GfxBoxObject _plateBox;
    PadTextObject _pads[16];
    std::vector<GfxObject*> _components;
};
