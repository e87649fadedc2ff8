#pragma once

#include "gfx/object/GfxObject.h"

#include <cassert>

// A lit box from its local origin to (_width, _height, _depth); GUI thread.
class GfxBoxObject : public GfxObject {
public:
    // Extents are not checked here: the pad grid builds unit boxes and resizes them directly.
    GfxBoxObject(float w, float h, float d);

    // The setters reject extents that are not above 0, NaN included.
    void width(float w)
    {
        assert(w > 0);
        _width = w;
    }
    void height(float h)
    {
        assert(h > 0);
        _height = h;
    }
    void depth(float d)
    {
        assert(d > 0);
        _depth = d;
    }

    float _width;
    float _height;
    float _depth;

protected:
    void drawComponent() override;
};
