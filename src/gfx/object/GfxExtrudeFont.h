#pragma once

#include <FTGL/ftgl.h>

// The scene's extruded font: FTGL's FTExtrudeFont opens the face, sizes it, measures, kerns and
// lays out the text, and renders it glyph by glyph; the glyphs are GfxExtrudeGlyph, whose
// curves are cut to TOLERANCE instead of to a fixed number of pieces. GUI thread only, like
// every FTGL font.
class GfxExtrudeFont : public FTExtrudeFont {
public:
    // How far, in scene units (one unit per point of face size), a glyph's outline may stray
    // from the true curve: a seventh of a pixel in a window of 800 x 600, half a pixel at
    // 3840 x 2160.
    static constexpr float TOLERANCE = 0.04f;

    explicit GfxExtrudeFont(const char* fontFile);

    // Glyphs already made keep the depth they were made with, so a new depth makes them anew.
    void Depth(float depth) override;

protected:
    FTGlyph* MakeGlyph(FT_GlyphSlot slot) override;

private:
    float _depth = 0.0f;
};
