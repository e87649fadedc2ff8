#include "gfx/object/GfxSlidingObject.h"

#include <cmath>

GfxSlidingObject::GfxSlidingObject(float hiddenOffset)
    : _slide(0.0f, 0.0f, 0.3f)
    , _baseX(0.0f)
    , _hiddenOffset(hiddenOffset)
{
}

void GfxSlidingObject::show()
{
    visible(true);
    _slide.target = 0.0f;
    markChanged();
}

void GfxSlidingObject::hide()
{
    _slide.target = _hiddenOffset;
    markChanged();
}

bool GfxSlidingObject::sliding() const
{
    return visible() && _slide.current != _slide.target;
}

void GfxSlidingObject::translate(float x, float y, float z)
{
    _baseX = x;
    GfxObject::translate(x, y, z);
}

void GfxSlidingObject::stepSlide()
{
    if (_steppedFrame == frameNumber())
        return;
    _steppedFrame = frameNumber();
    _slide.step();
    // Geometric steps never quite arrive; the last thousandth of a unit is taken at once, so that
    // the slide ends and frames stop.
    if (std::fabs(_slide.target - _slide.current) < 0.001f)
        _slide.current = _slide.target;
    GfxObject::translate(_baseX + _slide.current, position()[1], position()[2]);
    if (static_cast<int>(_slide.current - _hiddenOffset) == 0 && visible())
        visible(false);
}
