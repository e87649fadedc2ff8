#include "gfx/object/GfxObject.h"

#include <GL/gl.h>

namespace {

// The object whose drawComponent() is running, so that its children learn their parent. GUI
// thread only.
GfxObject* drawingParent = nullptr;

bool setTriple(GfxObject::Triple& triple, float x, float y, float z)
{
    if (triple[0] == x && triple[1] == y && triple[2] == z)
        return false;
    triple[0] = x;
    triple[1] = y;
    triple[2] = z;
    return true;
}

}

GfxObject::GfxObject()
    : _visible(true)
    , _position { 0.0f, 0.0f, 0.0f }
    , _rotation { 0.0f, 0.0f, 0.0f }
    , _color(255, 255, 255, 255)
    , _emission(0.0f)
    , _shininess(10.0f)
    , _specular(0.5f)
    , _changed(true)
    , _parent(nullptr)
{
}

GfxObject::GfxObject(const GfxObject& other)
    : _visible(other._visible)
    , _position { other._position[0], other._position[1], other._position[2] }
    , _rotation { other._rotation[0], other._rotation[1], other._rotation[2] }
    , _color(other._color)
    , _emission(other._emission)
    , _shininess(other._shininess)
    , _specular(other._specular)
    , _changed(true)
    , _parent(nullptr)
{
}

GfxObject& GfxObject::operator=(const GfxObject& other)
{
    if (this != &other) {
        _visible = other._visible;
        setTriple(_position, other._position[0], other._position[1], other._position[2]);
        setTriple(_rotation, other._rotation[0], other._rotation[1], other._rotation[2]);
        _color = other._color;
        _emission = other._emission;
        _shininess = other._shininess;
        _specular = other._specular;
        markChanged();
    }
    return *this;
}

void GfxObject::markChanged()
{
    // No early return on a flag already up: a flag left up by an object that was not drawn must
    // not keep the news from its parents.
    for (GfxObject* o = this; o; o = o->_parent.load(std::memory_order_acquire))
        o->_changed.store(true, std::memory_order_release);
}

template <typename T> void GfxObject::changeTo(T& member, T value)
{
    if (member == value)
        return;
    member = value;
    markChanged();
}

void GfxObject::translate(float x, float y, float z)
{
    if (setTriple(_position, x, y, z))
        markChanged();
}

void GfxObject::rotate(float a, float b, float c)
{
    if (setTriple(_rotation, a, b, c))
        markChanged();
}

void GfxObject::color(QColor& c)
{
    if (_color == c)
        return;
    _color = c;
    markChanged();
}

void GfxObject::color(int r, int g, int b, int a)
{
    QColor c(r, g, b, a);
    color(c);
}

void GfxObject::visible(bool v)
{
    changeTo(_visible, v);
}

void GfxObject::emission(float e)
{
    changeTo(_emission, e);
}

void GfxObject::shininess(float s)
{
    changeTo(_shininess, s);
}

void GfxObject::specular(float s)
{
    changeTo(_specular, s);
}

void GfxObject::drawObject()
{
    if (_parent.load(std::memory_order_relaxed) != drawingParent)
        _parent.store(drawingParent, std::memory_order_release);
    // Cleared before the state is read: a change that lands during the draw raises it again.
    _changed.store(false, std::memory_order_seq_cst);
    if (!_visible)
        return;
    glPushMatrix();
    glTranslatef(_position[0], _position[1], _position[2]);
    glRotatef(_rotation[0], 0.0f, 1.0f, 0.0f);
    glRotatef(_rotation[1], 1.0f, 0.0f, 0.0f);
    glRotatef(_rotation[2], 0.0f, 0.0f, 1.0f);
    updateMaterial();
    GfxObject* const outer = drawingParent;
    drawingParent = this;
    drawComponent();
    drawingParent = outer;
    glPopMatrix();
    if (animating())
        markChanged();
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
