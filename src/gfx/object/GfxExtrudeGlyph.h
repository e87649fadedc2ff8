#pragma once

#include <FTGL/ftgl.h>

#include <cstddef>
#include <span>
#include <vector>

// One glyph of extruded text, built once from its FreeType outline: the front face at z = 0
// facing +z, the back face at z = -depth facing -z, and the walls between them facing out of the
// glyph, every face wound counter-clockwise seen from outside. Curves are cut into as few straight
// pieces as keep every point within `tolerance` scene units of the true curve: a software
// rasteriser pays for each small triangle about what it pays for a large one, and the pieces
// FTGL's own glyphs cut were several times what a text in this scene can show. Made and drawn on
// the GUI thread; it makes no OpenGL call before its first Render, so a font can measure text
// before any context exists.
class GfxExtrudeGlyph : public FTGlyph {
public:
    struct Vertex {
        float x, y, z;
        float nx, ny, nz;
    };

    GfxExtrudeGlyph(FT_GlyphSlot slot, float depth, float tolerance);
    // FTGL's glyph owns its implementation by a plain pointer: a copy would free it twice.
    GfxExtrudeGlyph(const GfxExtrudeGlyph&) = delete;
    GfxExtrudeGlyph& operator=(const GfxExtrudeGlyph&) = delete;

    // Draws the faces renderMode names (FTGL::RENDER_FRONT, _BACK, _SIDE) with the pen's
    // offset, in the current colour and material, and returns the advance.
    const FTPoint& Render(const FTPoint& pen, int renderMode) override;
    const FTBBox& BBox() const override;

    // The triangles of each face, three vertices each.
    std::span<const Vertex> front() const { return { _vertices.data(), _frontCount }; }
    std::span<const Vertex> back() const { return { _vertices.data() + _frontCount, _backCount }; }
    std::span<const Vertex> sides() const
    {
        return { _vertices.data() + _frontCount + _backCount,
            _vertices.size() - _frontCount - _backCount };
    }

    // How many straight pieces keep a curve with the given largest second difference of its
    // control points (|P0 - 2 P1 + P2| for a conic, the larger of the two for a cubic) within
    // tolerance of the chords; at least 1 and at most MAX_PIECES.
    static unsigned int conicPieces(float secondDifference, float tolerance);
    static unsigned int cubicPieces(float secondDifference, float tolerance);
    static constexpr unsigned int MAX_PIECES = 16;

private:
    void build(const FT_Outline& outline, float depth, float tolerance);

    // Front, back and sides, in that order.
    std::vector<Vertex> _vertices;
    std::size_t _frontCount = 0;
    std::size_t _backCount = 0;
    FTPoint _advance;
    FTBBox _bBox;
};
