#include "gfx/object/GfxFtStringObject.h"

#include "util/ResourceLocator.h"

#include <GL/gl.h>

#include <cmath>

namespace {

constexpr unsigned int RESOLUTION = 72;

float wholeUnits(float extent)
{
    return std::fabs(std::trunc(extent));
}

}

GfxFtStringObject::GfxFtStringObject(std::string& text, const char* fontFile)
    : _text(text)
    , _font(ResourceLocator::path(fontFile).c_str())
    , _fontSize(10)
    , _depth(1.0f)
{
    setUpFont();
}

GfxFtStringObject::GfxFtStringObject(const char* fontFile)
    : _font(ResourceLocator::path(fontFile).c_str())
    , _fontSize(10)
    , _depth(1.0f)
{
    setUpFont();
}

void GfxFtStringObject::setUpFont()
{
    // FTGL dereferences the face of a font that did not open: such a text draws and measures
    // nothing (the program stops at start-up without its font, see main).
    if (_font.Error())
        return;
    _font.CharMap(FT_ENCODING_UNICODE);
    _font.FaceSize(_fontSize, RESOLUTION);
    _font.Depth(_depth);
}

void GfxFtStringObject::setText(std::string& text)
{
    if (_text == text)
        return;
    _text = text;
    _boundsKnown = false;
    markMoved();
}

void GfxFtStringObject::setText(const char* text)
{
    if (_text == text)
        return;
    _text = text;
    _boundsKnown = false;
    markMoved();
}

void GfxFtStringObject::setFontSize(unsigned int size)
{
    if (size == _fontSize)
        return;
    _fontSize = size;
    if (!_font.Error())
        _font.FaceSize(size, RESOLUTION);
    _boundsKnown = false;
    markMoved();
}

void GfxFtStringObject::setDepth(float depth)
{
    if (depth == _depth)
        return;
    _depth = depth;
    if (!_font.Error())
        _font.Depth(depth);
    markMoved();
}

FTBBox GfxFtStringObject::bounds() const
{
    if (!_boundsKnown) {
        _bounds = _font.Error() ? FTBBox() : _font.BBox(_text.c_str(), -1, FTPoint(), FTPoint());
        _boundsKnown = true;
    }
    return _bounds;
}

bool GfxFtStringObject::localBounds(float (&lower)[3], float (&upper)[3]) const
{
    if (_font.Error() || _text.empty())
        return false;
    const FTBBox box = bounds();
    // A unit around the outlines, and the extrusion either way from the pen's depth, so that the
    // box holds the glyphs however the font extrudes them.
    const float d = std::fabs(_depth);
    lower[0] = box.Lower().Xf() - 1.0f;
    lower[1] = box.Lower().Yf() - 1.0f;
    lower[2] = -d;
    upper[0] = box.Upper().Xf() + 1.0f;
    upper[1] = box.Upper().Yf() + 1.0f;
    upper[2] = 2.0f * d;
    return true;
}

float GfxFtStringObject::width()
{
    const FTBBox box = bounds();
    return wholeUnits(box.Upper().Xf() - box.Lower().Xf());
}

float GfxFtStringObject::advance(const std::string& text) const
{
    return _font.Error() ? 0.0f : _font.Advance(text.c_str());
}

float GfxFtStringObject::height()
{
    const FTBBox box = bounds();
    return wholeUnits(box.Upper().Yf() - box.Lower().Yf());
}

void GfxFtStringObject::drawComponent()
{
    glTranslatef(0.0f, 0.0f, _depth);
    if (_font.Error())
        return;
    const bool culling = beginCulling();
    // The glyphs' fronts lie in the plane z = 0 facing +z, their backs in z = -depth facing -z:
    // whichever the eye is behind would be culled whole, and is not sent.
    int faces = FTGL::RENDER_ALL;
    if (culling) {
        if (const std::optional<double> eye = eyeZ()) {
            if (*eye < 0.0)
                faces &= ~FTGL::RENDER_FRONT;
            if (*eye > -_depth)
                faces &= ~FTGL::RENDER_BACK;
        }
    }
    _font.Render(_text.c_str(), -1, FTPoint(), FTPoint(), faces);
    endCulling(culling);
}
