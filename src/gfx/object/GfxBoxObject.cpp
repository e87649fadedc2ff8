#include "gfx/object/GfxBoxObject.h"

#include <GL/gl.h>

#include <algorithm>

GfxBoxObject::GfxBoxObject(float w, float h, float d)
    : _width(w)
    , _height(h)
    , _depth(d)
{
}

bool GfxBoxObject::localBounds(float (&lower)[3], float (&upper)[3]) const
{
    lower[0] = std::min(0.0f, _width);
    lower[1] = std::min(0.0f, _height);
    lower[2] = std::min(0.0f, _depth);
    upper[0] = std::max(0.0f, _width);
    upper[1] = std::max(0.0f, _height);
    upper[2] = std::max(0.0f, _depth);
    return true;
}

void GfxBoxObject::drawComponent()
{
    const double w = _width;
    const double h = _height;
    const double d = _depth;
    // Every face is wound counter-clockwise seen from outside (clockwise when an odd number of
    // extents is negative, which mirrors the box). A translucent box shows its back faces
    // through its front: only an opaque one is culled.
    const bool culling = opaque() && beginCulling(w * h * d < 0);
    glBegin(GL_QUADS);
    glNormal3d(0, 0, 1);
    glVertex3d(0, 0, d);
    glVertex3d(w, 0, d);
    glVertex3d(w, h, d);
    glVertex3d(0, h, d);

    glNormal3d(0, 0, -1);
    glVertex3d(0, 0, 0);
    glVertex3d(0, h, 0);
    glVertex3d(w, h, 0);
    glVertex3d(w, 0, 0);

    glNormal3d(-1, 0, 0);
    glVertex3d(0, 0, 0);
    glVertex3d(0, 0, d);
    glVertex3d(0, h, d);
    glVertex3d(0, h, 0);

    glNormal3d(1, 0, 0);
    glVertex3d(w, 0, 0);
    glVertex3d(w, h, 0);
    glVertex3d(w, h, d);
    glVertex3d(w, 0, d);

    glNormal3d(0, 1, 0);
    glVertex3d(0, h, 0);
    glVertex3d(0, h, d);
    glVertex3d(w, h, d);
    glVertex3d(w, h, 0);

    glNormal3d(0, -1, 0);
    glVertex3d(0, 0, 0);
    glVertex3d(w, 0, 0);
    glVertex3d(w, 0, d);
    glVertex3d(0, 0, d);
    glEnd();
    endCulling(culling);
}
