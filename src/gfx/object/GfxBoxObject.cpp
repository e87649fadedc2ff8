#include "gfx/object/GfxBoxObject.h"

#include <GL/gl.h>

GfxBoxObject::GfxBoxObject(float w, float h, float d)
    : _width(w)
    , _height(h)
    , _depth(d)
{
}

void GfxBoxObject::drawComponent()
{
    const double w = _width;
    const double h = _height;
    const double d = _depth;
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
    glVertex3d(0, h, 0);
    glVertex3d(0, h, d);
    glVertex3d(0, 0, d);

    glNormal3d(1, 0, 0);
    glVertex3d(w, 0, 0);
    glVertex3d(w, 0, d);
    glVertex3d(w, h, d);
    glVertex3d(w, h, 0);

    glNormal3d(0, 1, 0);
    glVertex3d(0, h, 0);
    glVertex3d(w, h, 0);
    glVertex3d(w, h, d);
    glVertex3d(0, h, d);

    glNormal3d(0, -1, 0);
    glVertex3d(0, 0, 0);
    glVertex3d(0, 0, d);
    glVertex3d(w, 0, d);
    glVertex3d(w, 0, 0);
    glEnd();
}
