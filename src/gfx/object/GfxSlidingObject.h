#pragma once

#include "gfx/object/GfxObject.h"
#include "util/Interpolator.h"

// A scene object that slides along x between the place translate() gives it (shown) and a fixed
// offset from there (hidden), one interpolator step per drawn frame; once the slide-out has
// arrived it is no longer drawn. It asks for frames while it moves. GUI thread.
class GfxSlidingObject : public GfxObject {
public:
    explicit GfxSlidingObject(float hiddenOffset);

    // Slide in, slide out; the visibility flag stays set until the slide-out has arrived.
    void show();
    void hide();
    // Still moving towards where show() or hide() sent it.
    bool sliding() const;
    bool animating() const override { return sliding(); }
    const Interpolator& slide() const { return _slide; }

    // Keeps x as the place the slide starts from.
    void translate(float x, float y, float z);

protected:
    // Moves the slide one frame on; drawComponent() calls it after drawing the parts. Once per
    // frame: a frame drawn again whole does not move it twice.
    void stepSlide();

private:
    Interpolator _slide;
    float _baseX;
    float _hiddenOffset;
    unsigned long _steppedFrame = 0;
};
