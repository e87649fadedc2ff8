/*
 * Keeps its own copy of the depth, because MakeGlyph() builds each glyph with it, and has the
 * cached glyphs dropped when the depth changes.
 */
#include "gfx/object/GfxExtrudeFont.h"

#include "gfx/object/GfxExtrudeGlyph.h"

GfxExtrudeFont::GfxExtrudeFont(const char* fontFile)
    : FTExtrudeFont(fontFile)
{
}

void GfxExtrudeFont::Depth(float depth)
{
    FTExtrudeFont::Depth(depth);
    if (depth == _depth)
        return;
    _depth = depth;
    // Setting the face size empties FTGL's glyph cache.
    if (!Error())
        FaceSize(FaceSize());
}

FTGlyph* GfxExtrudeFont::MakeGlyph(FT_GlyphSlot slot)
{
    return new GfxExtrudeGlyph(slot, _depth, TOLERANCE);
}
