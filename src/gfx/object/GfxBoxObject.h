#pragma once

#include "gfx/object/GfxObject.h"

#include <cassert>

// A lit box from its local origin to (_width, _height, _depth); GUI thread.
class GfxBoxObject : public GfxObject {
public:
    // Extents are not checked here: the pad grid builds unit boxes and resizes them directly.
    GfxBoxObject(float w, float h, float d);

    // The setters reject extents that are not above 0, NaN included; a new extent is a move
    // (markMoved()).
    void width(float w)
    {
        assert(w > 0);
        extent(_width, w);
    }
    void height(float h)
    {
        assert(h > 0);
        extent(_height, h);
    }
    void depth(float d)
    {
        assert(d > 0);
        extent(_depth, d);
    }

    float width() const { return _width; }
    float height() const { return _height; }
    float depth() const { return _depth; }

protected:
    void drawComponent() override;
    bool localBounds(float (&lower)[3], float (&upper)[3]) const override;

private:
    void extent(float& member, float value)
    {
        if (member == value)
            return;
        member = value;
        markMoved();
    }

    float _width;
    float _height;
    float _depth;
};
