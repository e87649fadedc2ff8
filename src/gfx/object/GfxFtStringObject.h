#pragma once

#include "gfx/object/GfxExtrudeFont.h"
#include "gfx/object/GfxObject.h"

#include <FTGL/ftgl.h>

#include <string>

// Extruded text from a TrueType font: the baseline starts at the origin and the glyphs stand
// from z = 0 to z = depth. Created, changed, measured and drawn on the GUI thread. The font is
// made once, at construction; its glyphs make no OpenGL call until they are drawn, so a text may
// be measured before the scene's context exists.
class GfxFtStringObject : public GfxObject {
public:
    GfxFtStringObject(std::string& text, const char* fontFile);
    explicit GfxFtStringObject(const char* fontFile);

    void setText(std::string& text);
    void setText(const char* text);
    const std::string& text() const { return _text; }

    // Face size in scene units (72 dpi).
    void setFontSize(unsigned int size);
    unsigned int fontSize() const { return _fontSize; }
    void setDepth(float depth);

    // Bounding box of the current text, truncated to whole units.
    float width();
    float height();
    // How far the pen moves over text in this font and size (where a part of a line ends).
    float advance(const std::string& text) const;

protected:
    void drawComponent() override;
    bool localBounds(float (&lower)[3], float (&upper)[3]) const override;

private:
    void setUpFont();
    FTBBox bounds() const;

    std::string _text;
    // Mutable: measuring fills its glyph cache.
    mutable GfxExtrudeFont _font;
    unsigned int _fontSize;
    float _depth;
    // bounds() of the current text and size, measured once per change. GUI thread.
    mutable FTBBox _bounds;
    mutable bool _boundsKnown = false;
};
