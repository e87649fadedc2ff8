#include "gfx/object/GfxObject.h"

#include <GL/gl.h>

GfxObject::GfxObject()
    : _visible(true)
    , _position { 0.0f, 0.0f, 0.0f }
    , _rotation { 0.0f, 0.0f, 0.0f }
    , _color(255, 255, 255, 255)
    , _emission(0.0f)
    , _shininess(10.0f)
    , _specular(0.5f)
{
}

void GfxObject::translate(float x, float y, float z)
{
    _position[0] = x;
    _position[1] = y;
    _position[2] = z;
}

void GfxObject::rotate(float a, float b, float c)
{
    _rotation[0] = a;
    _rotation[1] = b;
    _rotation[2] = c;
}

void GfxObject::color(QColor& c)
{
    _color = c;
}

void GfxObject::color(int r, int g, int b, int a)
{
    _color.setRgb(r, g, b, a);
}

void GfxObject::drawObject()
{
    if (!_visible)
        return;
    glPushMatrix();
    glTranslatef(_position[0], _position[1], _position[2]);
    glRotatef(_rotation[0], 0.0f, 1.0f, 0.0f);
    glRotatef(_rotation[1], 1.0f, 0.0f, 0.0f);
    glRotatef(_rotation[2], 0.0f, 0.0f, 1.0f);
    updateMaterial();
    drawComponent();
    glPopMatrix();
}

void GfxObject::updateMaterial()
{
    const float r = _color.redF();
    const float g = _color.greenF();
    const float b = _color.blueF();
    const float a = _color.alphaF();
    const float diffuse[4] = { r, g, b, a };
    const float specular[4] = { _specular, _specular, _specular, a };
    const float e = _emission > 0.0f ? _emission : 0.0f;
    const float emission[4] = { e * r, e * g, e * b, a };

    glColor4f(r, g, b, a);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, _shininess);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
}
