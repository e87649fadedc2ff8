/*
 * Turns a FreeType outline into one array of triangles at construction and draws parts of it
 * later. build() has FreeType walk the outline through Flattener's callbacks, which cut the curves
 * into straight pieces; GLU then tessellates these contours into the front face, the back face is
 * copied from the front, and the walls are raised from the same contours. The vertices lie front,
 * back, sides, with two counts marking the borders, and Render() relies on that order. The static
 * callbacks reach their state through the user pointer handed to FreeType or GLU.
 */
#include "gfx/object/GfxExtrudeGlyph.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <ft2build.h>
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

namespace {

struct Point {
    float x, y;
};

using Contour = std::vector<Point>;

// Walls meeting at less than this turn share one normal, so a curve's pieces shade as a curve;
// sharper corners keep each wall's own.
const float SMOOTH_TURN_COSINE = 0.5f;

float length(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

// Collects the outline's contours, curves cut into straight pieces. Coordinates in 26.6.
struct Flattener {
    std::vector<Contour> contours;
    // Where the next segment starts: FreeType passes a callback the control and end points, but
    // not the start.
    Point last {};
    float tolerance;

    static Point point(const FT_Vector* v)
    {
        // 26.6 fixed point has 64 steps to the unit, so 96 becomes 1.5.
        return { static_cast<float>(v->x) / 64.0f, static_cast<float>(v->y) / 64.0f };
    }

    // Needs a contour opened by moveTo(). A point equal to the one before is dropped, since an
    // edge of length zero would make build() divide by zero for its normal.
    void add(Point p)
    {
        Contour& c = contours.back();
        if (c.empty() || c.back().x != p.x || c.back().y != p.y)
            c.push_back(p);
        last = p;
    }

    static int moveTo(const FT_Vector* to, void* user)
    {
        auto& self = *static_cast<Flattener*>(user);
        self.contours.emplace_back();
        self.add(point(to));
        return 0;
    }

    static int lineTo(const FT_Vector* to, void* user)
    {
        static_cast<Flattener*>(user)->add(point(to));
        return 0;
    }

    static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
    {
        auto& self = *static_cast<Flattener*>(user);
        const Point p0 = self.last;
        const Point p1 = point(control);
        const Point p2 = point(to);
        // For P0 (0, 0), P1 (1, 1), P2 (2, 0) the second difference is (0, -2), of length 2; a
        // tolerance of 0.04 then gives sqrt(2 / 0.16) = 3.5, so 4 pieces.
        const unsigned int n = GfxExtrudeGlyph::conicPieces(
            length(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y), self.tolerance);
        // Starts at 1 because p0 is already in the contour. The last piece takes p2 itself, not a
        // computed point, so that rounding cannot defeat the exact comparison in close().
        for (unsigned int i = 1; i <= n; ++i) {
            const float t = static_cast<float>(i) / n;
            const float a = (1 - t) * (1 - t), b = 2 * (1 - t) * t, c = t * t;
            self.add(i == n
                    ? p2
                    : Point { a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y });
        }
        return 0;
    }

    static int cubicTo(
        const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
    {
        auto& self = *static_cast<Flattener*>(user);
        const Point p0 = self.last;
        const Point p1 = point(control1);
        const Point p2 = point(control2);
        const Point p3 = point(to);
        // A cubic's second derivative runs linearly from one end to the other, so the larger of
        // the two end values bounds it along the whole curve.
        const float d = std::max(length(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
            length(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
        const unsigned int n = GfxExtrudeGlyph::cubicPieces(d, self.tolerance);
        for (unsigned int i = 1; i <= n; ++i) {
            const float t = static_cast<float>(i) / n;
            const float u = 1 - t;
            const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
            self.add(i == n ? p3
                            : Point { a * p0.x + b * p1.x + c * p2.x + e * p3.x,
                                a * p0.y + b * p1.y + c * p2.y + e * p3.y });
        }
        return 0;
    }

    // A contour ends where it began: the closing point is the first one again.
    void close()
    {
        // The closing edge is implied: build() joins the last point to the first by index modulo
        // n, so a repeated first point would add an edge without length.
        for (Contour& c : contours)
            while (c.size() > 1 && c.back().x == c.front().x && c.back().y == c.front().y)
                c.pop_back();
        // Fewer than three points enclose no area, yet would still raise walls.
        contours.erase(std::remove_if(contours.begin(), contours.end(),
                           [](const Contour& c) { return c.size() < 3; }),
            contours.end());
    }
};

// The front face's triangles from GLU's tessellator, which keeps to independent triangles
// when an edge flag callback is set.
struct Tessellation {
    // GLU keeps pointers to these coordinates until the polygon ends. A deque leaves its elements
    // in place when it grows at the back; a vector could move them.
    std::deque<std::array<GLdouble, 3>> points;
    std::vector<Point> triangles;
    bool failed = false;

    static void GLAPIENTRY vertex(void* data, void* user)
    {
        const auto* p = static_cast<const GLdouble*>(data);
        static_cast<Tessellation*>(user)->triangles.push_back(
            { static_cast<float>(p[0]), static_cast<float>(p[1]) });
    }

    // GLU calls this where edges cross or points coincide and it needs a vertex of its own. Only
    // the position matters here, so the blend weights are ignored.
    static void GLAPIENTRY combine(
        GLdouble coords[3], void* [4], GLfloat[4], void** out, void* user)
    {
        auto& self = *static_cast<Tessellation*>(user);
        self.points.push_back({ coords[0], coords[1], 0.0 });
        *out = self.points.back().data();
    }

    static void GLAPIENTRY edgeFlag(GLboolean, void*) { }

    static void GLAPIENTRY error(GLenum, void* user)
    {
        static_cast<Tessellation*>(user)->failed = true;
    }
};

// Twice the signed area of the triangle: positive when a, b, c turn counter-clockwise, as for (0,
// 0), (1, 0), (0, 1), which gives 1.
float cross(Point a, Point b, Point c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

} // namespace

// The negated test also catches NaN, so a tolerance that is not above 0 gives the finest cut and
// never reaches the division.
unsigned int GfxExtrudeGlyph::conicPieces(float secondDifference, float tolerance)
{
    // A conic's second derivative is 2 (P0 - 2 P1 + P2) everywhere; a chord over a parameter
    // step h lies within |B''| h^2 / 8 of the curve.
    if (!(tolerance > 0.0f))
        return MAX_PIECES;
    const float n = std::ceil(std::sqrt(secondDifference / (4.0f * tolerance)));
    // Clamped while still a float, so the conversion to an integer stays in range; a straight
    // curve, with a second difference of 0, still gets one piece.
    return static_cast<unsigned int>(std::clamp(n, 1.0f, static_cast<float>(MAX_PIECES)));
}

unsigned int GfxExtrudeGlyph::cubicPieces(float secondDifference, float tolerance)
{
    // |B''| is at most 6 times the larger second difference of the control points.
    if (!(tolerance > 0.0f))
        return MAX_PIECES;
    // A second difference of 1 at tolerance 0.04 gives sqrt(3 / 0.16) = 4.3, so 5 pieces, each
    // within 6 / 25 / 8 = 0.03 of the curve.
    const float n = std::ceil(std::sqrt(3.0f * secondDifference / (4.0f * tolerance)));
    return static_cast<unsigned int>(std::clamp(n, 1.0f, static_cast<float>(MAX_PIECES)));
}

GfxExtrudeGlyph::GfxExtrudeGlyph(FT_GlyphSlot slot, float depth, float tolerance)
    : FTGlyph(slot)
    , _advance(
          static_cast<float>(slot->advance.x) / 64.0f, static_cast<float>(slot->advance.y) / 64.0f)
    , _bBox(slot)
{
    // The back face lies at z = -depth, so the box grows that way from z = 0.
    _bBox.SetDepth(-depth);
    // The outline is used up here, as FreeType reuses the slot for the next glyph it loads. Other
    // formats leave the glyph without vertices, but with its advance.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE)
        build(slot->outline, depth, tolerance);
}

void GfxExtrudeGlyph::build(const FT_Outline& outline, float depth, float tolerance)
{
    Flattener flat;
    flat.tolerance = tolerance;
    FT_Outline_Funcs funcs {};
    funcs.move_to = &Flattener::moveTo;
    funcs.line_to = &Flattener::lineTo;
    funcs.conic_to = &Flattener::conicTo;
    funcs.cubic_to = &Flattener::cubicTo;
    if (FT_Outline_Decompose(const_cast<FT_Outline*>(&outline), &funcs, &flat) != 0)
        return;
    flat.close();
    if (flat.contours.empty())
        return;

    // Front and back faces.
    Tessellation tess;
    GLUtesselator* tessellator = gluNewTess();
    gluTessCallback(
        tessellator, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&Tessellation::vertex));
    gluTessCallback(
        tessellator, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&Tessellation::combine));
    gluTessCallback(tessellator, GLU_TESS_EDGE_FLAG_DATA,
        reinterpret_cast<_GLUfuncptr>(&Tessellation::edgeFlag));
    gluTessCallback(
        tessellator, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&Tessellation::error));
    gluTessProperty(tessellator, GLU_TESS_WINDING_RULE,
        (outline.flags & FT_OUTLINE_EVEN_ODD_FILL) ? GLU_TESS_WINDING_ODD
                                                   : GLU_TESS_WINDING_NONZERO);
    // Tells GLU that the contours lie in the xy plane, so it need not work out a plane from the
    // points.
    gluTessNormal(tessellator, 0.0, 0.0, 1.0);
    gluTessBeginPolygon(tessellator, &tess);
    for (const Contour& c : flat.contours) {
        gluTessBeginContour(tessellator);
        for (const Point& p : c) {
            tess.points.push_back({ p.x, p.y, 0.0 });
            // The same pointer serves as the coordinates and as the data that Tessellation::vertex
            // gets back.
            gluTessVertex(tessellator, tess.points.back().data(), tess.points.back().data());
        }
        gluTessEndContour(tessellator);
    }
    gluTessEndPolygon(tessellator);
    gluDeleteTess(tessellator);
    // After an error the triangles may be incomplete, so no face is kept; the walls do not depend
    // on them.
    if (tess.failed)
        tess.triangles.clear();

    const std::size_t faceVertices = tess.triangles.size() / 3 * 3;
    _vertices.reserve(2 * faceVertices);
    for (std::size_t i = 0; i < faceVertices; i += 3) {
        // GLU's triangles are put counter-clockwise here, by swapping two corners where the signed
        // area is negative.
        Point a = tess.triangles[i], b = tess.triangles[i + 1], c = tess.triangles[i + 2];
        if (cross(a, b, c) < 0.0f)
            std::swap(b, c);
        for (const Point& p : { a, b, c })
            _vertices.push_back({ p.x, p.y, 0.0f, 0.0f, 0.0f, 1.0f });
    }
    _frontCount = _vertices.size();
    // Each front triangle is repeated at the back with its last two corners exchanged, because it
    // is seen from the other side.
    for (std::size_t i = 0; i < _frontCount; i += 3)
        for (std::size_t k : { 0, 2, 1 }) {
            Vertex v = _vertices[i + k];
            v.z = -depth;
            v.nz = -1.0f;
            _vertices.push_back(v);
        }
    _backCount = _vertices.size() - _frontCount;

    // Walls: a quad per contour edge, facing away from the filled side. TrueType fills to the
    // right of a contour's direction, PostScript to the left.
    const float out
        = FT_Outline_Get_Orientation(const_cast<FT_Outline*>(&outline)) == FT_ORIENTATION_POSTSCRIPT
        ? -1.0f
        : 1.0f;
    // (p0, q0, q1) below turns counter-clockwise seen from the left of p -> q, for a positive
    // depth; flipped where the outside lies the other way.
    const bool outsideLeft = out * depth > 0.0f;
    for (const Contour& c : flat.contours) {
        const std::size_t n = c.size();
        std::vector<Point> normals(n); // of edge i, from point i to point i + 1
        for (std::size_t i = 0; i < n; ++i) {
            const Point p = c[i], q = c[(i + 1) % n];
            // Above 0, because add() and close() removed repeated neighbours.
            const float l = length(q.x - p.x, q.y - p.y);
            // The edge's direction turned a quarter, to the left for out = 1: an edge along (1, 0)
            // gets (0, 1), or (0, -1) for out = -1.
            normals[i] = { -out * (q.y - p.y) / l, out * (q.x - p.x) / l };
        }
        // The normal of edge i at one of its ends, shared with the neighbouring edge there
        // when the turn is gentle.
        const auto endNormal = [&](std::size_t edge, std::size_t neighbour) {
            const Point a = normals[edge], b = normals[neighbour];
            // The cosine 0.5 is a turn of 60 degrees: a square corner (0) keeps its own normal, a
            // turn of 45 degrees (0.71) is averaged.
            if (a.x * b.x + a.y * b.y < SMOOTH_TURN_COSINE)
                return a;
            // Unit normals that pass the test above sum to a length of at least 1.7, so this never
            // divides by zero.
            const float l = length(a.x + b.x, a.y + b.y);
            return Point { (a.x + b.x) / l, (a.y + b.y) / l };
        };
        for (std::size_t i = 0; i < n; ++i) {
            const Point p = c[i], q = c[(i + 1) % n];
            // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero:
            // edge 0 of 4 has edge 3 before it.
            const Point np = endNormal(i, (i + n - 1) % n), nq = endNormal(i, (i + 1) % n);
            const Vertex p0 { p.x, p.y, 0.0f, np.x, np.y, 0.0f };
            const Vertex p1 { p.x, p.y, -depth, np.x, np.y, 0.0f };
            const Vertex q0 { q.x, q.y, 0.0f, nq.x, nq.y, 0.0f };
            const Vertex q1 { q.x, q.y, -depth, nq.x, nq.y, 0.0f };
            for (const Vertex& v : outsideLeft ? std::array { p0, q0, q1, p0, q1, p1 }
                                               : std::array { p0, q1, q0, p0, p1, q1 })
                _vertices.push_back(v);
        }
    }
}

const FTBBox& GfxExtrudeGlyph::BBox() const
{
    return _bBox;
}

const FTPoint& GfxExtrudeGlyph::Render(const FTPoint& pen, int renderMode)
{
    const std::size_t sideCount = _vertices.size() - _frontCount - _backCount;
    if (!_vertices.empty()) {
        glTranslatef(pen.Xf(), pen.Yf(), pen.Zf());
        // Saves the caller's array pointers and enabled arrays, restored by the pop below.
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &_vertices[0].x);
        glNormalPointer(GL_FLOAT, sizeof(Vertex), &_vertices[0].nx);
        // Front, back and sides lie in that order: one draw for each run of wanted faces.
        const std::size_t counts[] = { _frontCount, _backCount, sideCount };
        const int modes[] = { FTGL::RENDER_FRONT, FTGL::RENDER_BACK, FTGL::RENDER_SIDE };
        std::size_t first = 0;
        std::size_t run = 0;
        // With counts 6, 6, 24 and only front and sides wanted, the back ends the first run: 6
        // vertices are drawn from 0, then 24 from 12. With all three wanted, a single draw sends
        // 36.
        for (int part = 0; part < 3; ++part) {
            if (renderMode & modes[part]) {
                run += counts[part];
            } else {
                if (run > 0)
                    glDrawArrays(
                        GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(run));
                first += run + counts[part];
                run = 0;
            }
        }
        if (run > 0)
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(run));
        glPopClientAttrib();
        // The pen's offset is undone by hand, as no matrix was pushed.
        glTranslatef(-pen.Xf(), -pen.Yf(), -pen.Zf());
    }
    // Returned for an empty glyph too, so a space still moves the pen.
    return _advance;
}
