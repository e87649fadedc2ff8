#include "gfx/object/GfxExtrudeGlyph.h"
#include "gfx/object/GfxExtrudeFont.h"

#include "util/ResourceLocator.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct P {
    float x, y;
};

P conic(P a, P b, P c, float t)
{
    const float u = 1 - t;
    return { u * u * a.x + 2 * u * t * b.x + t * t * c.x,
        u * u * a.y + 2 * u * t * b.y + t * t * c.y };
}

P cubic(P a, P b, P c, P d, float t)
{
    const float u = 1 - t;
    return { u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
        u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y };
}

float distanceToSegment(P p, P a, P b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float l2 = dx * dx + dy * dy;
    const float t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0f, 1.0f) : 0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

float secondDifference(P a, P b, P c)
{
    return std::hypot(a.x - 2 * b.x + c.x, a.y - 2 * b.y + c.y);
}

// The farthest any point of a curve lies from the chords of its n equal pieces (each piece's
// own chord).
template <class Curve> float chordError(Curve curve, unsigned int n)
{
    float worst = 0;
    for (unsigned int i = 0; i < n; ++i) {
        const P a = curve(static_cast<float>(i) / n), b = curve(static_cast<float>(i + 1) / n);
        for (int k = 1; k < 50; ++k)
            worst = std::max(worst, distanceToSegment(curve((i + k / 50.0f) / n), a, b));
    }
    return worst;
}

} // namespace

// A curve cut into the pieces asked for stays within the tolerance, however bent and however
// large; a straight one is one piece; the count stops at MAX_PIECES.
TEST(GfxExtrudeGlyph, curvesAreCutFinelyEnoughAndNoFiner)
{
    struct Case {
        P a, b, c, d;
        float tolerance;
    };
    const Case cases[] = {
        { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, 0.04f }, // straight
        { { 0, 0 }, { 2, 3 }, { 4, 0 }, { 6, 2 }, 0.04f }, // a bow of a glyph's size
        { { 0, 0 }, { 0.3f, 0.4f }, { 0.6f, 0 }, { 0.7f, 0.1f }, 0.04f }, // a small one
        { { 0, 0 }, { 40, 60 }, { 80, 0 }, { 100, 30 }, 0.04f }, // a large one
        { { 0, 0 }, { 2, 3 }, { 4, 0 }, { 6, 2 }, 0.004f }, // a fine tolerance
        { { 0, 0 }, { 5, 0 }, { 5, 5 }, { 0, 5 }, 0.04f }, // a sharp turn
    };
    for (const Case& c : cases) {
        const float d2 = secondDifference(c.a, c.b, c.c);
        const unsigned int n = GfxExtrudeGlyph::conicPieces(d2, c.tolerance);
        const auto q = [&](float t) { return conic(c.a, c.b, c.c, t); };
        if (n < GfxExtrudeGlyph::MAX_PIECES) {
            EXPECT_LE(chordError(q, n), c.tolerance) << n << " pieces, bend " << d2;
        }
        // One piece fewer would do only where the bound is loose by a factor of two at most.
        if (n > 1 && n < GfxExtrudeGlyph::MAX_PIECES) {
            EXPECT_GT(chordError(q, n - 1), c.tolerance / 4) << n << " pieces, bend " << d2;
        }

        const float d3 = std::max(d2, secondDifference(c.b, c.c, c.d));
        const unsigned int m = GfxExtrudeGlyph::cubicPieces(d3, c.tolerance);
        const auto k = [&](float t) { return cubic(c.a, c.b, c.c, c.d, t); };
        if (m < GfxExtrudeGlyph::MAX_PIECES) {
            EXPECT_LE(chordError(k, m), c.tolerance) << m << " pieces, bend " << d3;
        }
    }
    EXPECT_EQ(GfxExtrudeGlyph::conicPieces(0.0f, 0.04f), 1u);
    EXPECT_EQ(GfxExtrudeGlyph::cubicPieces(0.0f, 0.04f), 1u);
    EXPECT_EQ(GfxExtrudeGlyph::conicPieces(1e6f, 0.04f), GfxExtrudeGlyph::MAX_PIECES);
    EXPECT_EQ(GfxExtrudeGlyph::conicPieces(1.0f, 0.0f), GfxExtrudeGlyph::MAX_PIECES);
}

namespace {

// Glyphs of the program's font, loaded as FTGL loads them, and FreeType's own rendering of
// the same outline to check them against.
class GlyphOfTheFont : public ::testing::Test {
protected:
    static constexpr unsigned int SIZE = 200;
    static constexpr float DEPTH = 3.0f;

    void SetUp() override
    {
        ASSERT_EQ(FT_Init_FreeType(&_library), 0);
        const std::string file = ResourceLocator::path("fonts/FreeSans.ttf");
        ASSERT_EQ(FT_New_Face(_library, file.c_str(), 0, &_face), 0) << file;
        ASSERT_EQ(FT_Set_Char_Size(_face, SIZE * 64, SIZE * 64, 72, 72), 0);
    }

    void TearDown() override
    {
        if (_face)
            FT_Done_Face(_face);
        if (_library)
            FT_Done_FreeType(_library);
    }

    GfxExtrudeGlyph glyph(char c)
    {
        EXPECT_EQ(FT_Load_Char(_face, c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
        return GfxExtrudeGlyph(_face->glyph, DEPTH, GfxExtrudeFont::TOLERANCE);
    }

    // FreeType's coverage of the same glyph, one pixel per scene unit: true where at least
    // half covered. Call after glyph(c), it renders the loaded outline.
    struct Coverage {
        std::vector<unsigned char> pixels;
        int width = 0, rows = 0, left = 0, top = 0;
        float area = 0; // in square units, from the grey levels

        // 0 outside, 1 inside, -1 too near an edge to say.
        int at(float x, float y) const
        {
            const int col = static_cast<int>(std::floor(x)) - left;
            const int row = top - 1 - static_cast<int>(std::floor(y));
            if (col < 0 || row < 0 || col >= width || row >= rows)
                return 0;
            const int v = pixels[row * width + col];
            return v < 32 ? 0 : v > 223 ? 1 : -1;
        }
    };

    Coverage coverage()
    {
        Coverage c;
        EXPECT_EQ(FT_Render_Glyph(_face->glyph, FT_RENDER_MODE_NORMAL), 0);
        const FT_Bitmap& b = _face->glyph->bitmap;
        c.width = static_cast<int>(b.width);
        c.rows = static_cast<int>(b.rows);
        c.left = _face->glyph->bitmap_left;
        c.top = _face->glyph->bitmap_top;
        for (int r = 0; r < c.rows; ++r)
            for (int x = 0; x < c.width; ++x) {
                const unsigned char v = b.buffer[r * b.pitch + x];
                c.pixels.push_back(v);
                c.area += v / 255.0f;
            }
        return c;
    }

    FT_Library _library = nullptr;
    FT_Face _face = nullptr;
};

float signedArea(const GfxExtrudeGlyph::Vertex& a, const GfxExtrudeGlyph::Vertex& b,
    const GfxExtrudeGlyph::Vertex& c)
{
    return ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
}

} // namespace

// The front face covers what FreeType fills (holes open, overlaps once), facing +z at z = 0; the
// back face is the same turned over at -depth; every wall is wound to face the way its normal
// points, and that is out of the glyph: just inside it is filled, just outside it is empty.
TEST_F(GlyphOfTheFont, facesCoverTheOutlineAndWallsFaceOut)
{
    for (char c : std::string("oHe8gR@%&Q")) {
        SCOPED_TRACE(std::string("glyph ") + c);
        const GfxExtrudeGlyph g = glyph(c);
        const Coverage cover = coverage();
        ASSERT_FALSE(g.front().empty());
        ASSERT_EQ(g.front().size() % 3, 0u);
        ASSERT_EQ(g.back().size(), g.front().size());
        ASSERT_FALSE(g.sides().empty());

        float frontArea = 0, backArea = 0;
        for (std::size_t i = 0; i < g.front().size(); i += 3) {
            const auto& f = g.front();
            const float a = signedArea(f[i], f[i + 1], f[i + 2]);
            EXPECT_GE(a, 0.0f);
            frontArea += a;
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(f[i + k].z, 0.0f);
                EXPECT_EQ(f[i + k].nz, 1.0f);
            }
            const auto& b = g.back();
            backArea += signedArea(b[i], b[i + 1], b[i + 2]);
            EXPECT_EQ(b[i].z, -DEPTH);
            EXPECT_EQ(b[i].nz, -1.0f);
        }
        EXPECT_NEAR(frontArea, cover.area, 0.01f * cover.area);
        EXPECT_NEAR(backArea, -frontArea, 1e-3f * frontArea);

        int outsideEmpty = 0, insideFilled = 0, walls = 0;
        const auto& s = g.sides();
        for (std::size_t i = 0; i < s.size(); i += 3) {
            const auto &a = s[i], &b = s[i + 1], &cc = s[i + 2];
            // The winding's normal (b - a) x (c - a) agrees with the vertices' normals.
            const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
            const float vx = cc.x - a.x, vy = cc.y - a.y, vz = cc.z - a.z;
            const float wx = uy * vz - uz * vy, wy = uz * vx - ux * vz, wz = ux * vy - uy * vx;
            EXPECT_NEAR(wz, 0.0f, 1e-3f);
            for (const auto* v : { &a, &b, &cc })
                EXPECT_GT(wx * v->nx + wy * v->ny, 0.0f);
            // Only walls of some length say anything at one unit a pixel.
            const float len = std::max({ std::hypot(ux, uy), std::hypot(vx, vy) });
            if (len < 2.0f)
                continue;
            const float l = std::hypot(wx, wy);
            const float mx = (a.x + b.x + cc.x) / 3, my = (a.y + b.y + cc.y) / 3;
            const int out = cover.at(mx + 1.5f * wx / l, my + 1.5f * wy / l);
            const int in = cover.at(mx - 1.5f * wx / l, my - 1.5f * wy / l);
            // A wall of one contour inside another contour's fill (overlapping contours) is
            // buried in the solid, where either way is filled.
            if (out < 0 || in < 0 || cover.at(mx, my) == 1)
                continue;
            ++walls;
            outsideEmpty += out == 0;
            insideFilled += in == 1;
        }
        EXPECT_GT(walls, 4);
        // Beside a concave corner the step out can land in the other stroke.
        EXPECT_GE(outsideEmpty, walls - walls / 100);
        EXPECT_EQ(insideFilled, walls);
    }
}

// Small text is cut into fewer pieces than large text; a space has no faces but its advance.
TEST_F(GlyphOfTheFont, smallTextHasFewerTrianglesAndSpacesNone)
{
    const std::size_t large = glyph('o').sides().size();
    ASSERT_EQ(FT_Set_Char_Size(_face, 10 * 64, 10 * 64, 72, 72), 0);
    const std::size_t small = glyph('o').sides().size();
    EXPECT_LT(small, large / 2);
    EXPECT_GE(small, 6u * 8);

    const GfxExtrudeGlyph space = glyph(' ');
    EXPECT_TRUE(space.front().empty());
    EXPECT_TRUE(space.sides().empty());
    EXPECT_GT(space.Advance(), 1.0f);
}

// The font measures, kerns and lays out as FTGL's own extruded font does; its glyphs carry the
// depth, also a depth set after glyphs were made.
TEST(GfxExtrudeFont, measuresAsFtglsFontAndFollowsTheDepth)
{
    const std::string file = ResourceLocator::path("fonts/FreeSans.ttf");
    GfxExtrudeFont ours(file.c_str());
    FTExtrudeFont theirs(file.c_str());
    ASSERT_FALSE(ours.Error());
    for (FTFont* font : { static_cast<FTFont*>(&ours), static_cast<FTFont*>(&theirs) }) {
        font->UseDisplayList(false);
        font->CharMap(FT_ENCODING_UNICODE);
        font->FaceSize(10, 72);
        font->Depth(1.0f);
    }
    for (const char* text : { "Key: C", "AVATAR To", "Suggest Mode: Tonal", "VII", "é ü" }) {
        SCOPED_TRACE(text);
        EXPECT_FLOAT_EQ(ours.Advance(text), theirs.Advance(text));
        const FTBBox a = ours.BBox(text), b = theirs.BBox(text);
        EXPECT_FLOAT_EQ(a.Lower().Xf(), b.Lower().Xf());
        EXPECT_FLOAT_EQ(a.Lower().Yf(), b.Lower().Yf());
        EXPECT_FLOAT_EQ(a.Upper().Xf(), b.Upper().Xf());
        EXPECT_FLOAT_EQ(a.Upper().Yf(), b.Upper().Yf());
    }
    EXPECT_FLOAT_EQ(ours.BBox("H").Lower().Zf(), -1.0f);
    ours.Depth(3.0f);
    EXPECT_FLOAT_EQ(ours.BBox("H").Lower().Zf(), -3.0f);
    EXPECT_FLOAT_EQ(ours.BBox("H").Upper().Zf(), 0.0f);
}
