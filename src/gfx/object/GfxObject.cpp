#include "gfx/object/GfxObject.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// GUI thread only, except `preparing`, which is the GUI thread's own.

// The object whose drawComponent() is running, so that its children learn their parent.
GfxObject* drawingParent = nullptr;
// The footprint of that object, growing as its children draw (null outside a scene frame).
GfxObject::Footprint* growingFootprint = nullptr;

// Frames so far: an object is prepared once per frame.
unsigned long frames = 1;
// Inside the scene view's frame (drawFrame()).
bool inFrame = false;
// The pass draws only inside `damage`, one rectangle of the frame's damage.
bool partialPass = false;
GfxObject::Footprint damage;
// An object drawn in the partial frame changed outside its pass.
bool overflowed = false;
// Something moved since the last frame began.
bool moved = false;
// cullBackFaces().
bool cullingBackFaces = true;
// blendOpaque(): blending costs a software renderer about a third of a frame.
bool blendingOpaque = true;
// Every object drawn in a frame of the scene view, in the order first drawn (parents first).
std::vector<GfxObject*> registry;
// The frame's projection and viewport, for footprints.
double projection[16];
int viewport[4];

thread_local bool preparing = false;

bool setTriple(GfxObject::Triple& triple, float x, float y, float z)
{
    if (triple[0] == x && triple[1] == y && triple[2] == z)
        return false;
    triple[0] = x;
    triple[1] = y;
    triple[2] = z;
    return true;
}

// Antialiased edges and multisampling reach a pixel past the geometry; a little more is cheap.
constexpr int FOOTPRINT_MARGIN = 2;

// More rectangles than this cost more passes than they save pixels: one rectangle holds them all.
constexpr std::size_t MOST_PASSES = 8;

// Adds a rectangle to a damage whose rectangles do not overlap, merging what it overlaps.
void addDamage(std::vector<GfxObject::Footprint>& rectangles, GfxObject::Footprint added)
{
    if (added.empty())
        return;
    for (std::size_t i = 0; i < rectangles.size();) {
        if (rectangles[i].intersects(added)) {
            added.unite(rectangles[i]);
            rectangles.erase(rectangles.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;
        } else {
            ++i;
        }
    }
    rectangles.push_back(added);
}

GfxObject::Footprint wholeViewport()
{
    return { viewport[0], viewport[1], viewport[0] + viewport[2], viewport[1] + viewport[3] };
}

}

bool GfxObject::Footprint::intersects(const Footprint& o) const
{
    return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
}

bool GfxObject::Footprint::contains(const Footprint& o) const
{
    return o.empty() || (!empty() && x0 <= o.x0 && y0 <= o.y0 && o.x1 <= x1 && o.y1 <= y1);
}

void GfxObject::Footprint::unite(const Footprint& o)
{
    if (o.empty())
        return;
    if (empty()) {
        *this = o;
        return;
    }
    x0 = std::min(x0, o.x0);
    y0 = std::min(y0, o.y0);
    x1 = std::max(x1, o.x1);
    y1 = std::max(y1, o.y1);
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
    , _lookChanged(true)
    , _parent(nullptr)
    , _preparedFrame(0)
    , _registered(false)
    , _footprintKnown(false)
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
    , _lookChanged(true)
    , _parent(nullptr)
    , _preparedFrame(0)
    , _registered(false)
    , _footprintKnown(false)
{
}

GfxObject::~GfxObject()
{
    if (_registered)
        registry.erase(std::find(registry.begin(), registry.end(), this));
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
        markMoved();
    }
    return *this;
}

void GfxObject::markChanged()
{
    _lookChanged.store(true, std::memory_order_release);
    // Taken by this very frame: the flags that ask for the next one stay as they are.
    if (preparing)
        return;
    // No early return on a flag already up: a flag left up by an object that was not drawn must
    // not keep the news from its parents.
    for (GfxObject* o = this; o; o = o->_parent.load(std::memory_order_acquire))
        o->_changed.store(true, std::memory_order_release);
}

void GfxObject::markMoved()
{
    moved = true;
    markChanged();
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
        markMoved();
}

void GfxObject::rotate(float a, float b, float c)
{
    if (setTriple(_rotation, a, b, c))
        markMoved();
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
    if (_visible == v)
        return;
    _visible = v;
    markMoved();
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

bool GfxObject::localBounds(float (&)[3], float (&)[3]) const
{
    return false;
}

void GfxObject::prepare()
{
    _preparedFrame = frames;
    // Cleared before the state is read: a change that lands afterwards asks for the next frame.
    _changed.store(false, std::memory_order_seq_cst);
    const bool outer = preparing;
    preparing = true;
    prepareFrame();
    preparing = outer;
}

bool GfxObject::shownInScene() const
{
    for (const GfxObject* o = this; o; o = o->_parent.load(std::memory_order_relaxed))
        if (!o->_visible)
            return false;
    return true;
}

bool GfxObject::drawFrame(bool whole, const DrawPass& draw)
{
    ++frames;
    inFrame = true;
    overflowed = false;
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // By index: preparing draws nothing, so nothing joins the registry meanwhile. What is not
    // shown is prepared when it is drawn again, in a whole frame (showing it is a move).
    for (std::size_t i = 0; i < registry.size(); ++i)
        if (registry[i]->shownInScene())
            registry[i]->prepare();
    whole = whole || moved;
    moved = false;
    std::vector<Footprint> rectangles;
    for (std::size_t i = 0; !whole && i < registry.size(); ++i) {
        const GfxObject* o = registry[i];
        if (!o->_lookChanged.load(std::memory_order_acquire))
            continue;
        if (o->_footprintKnown)
            addDamage(rectangles, o->_footprint);
        else
            whole = true;
    }
    if (!whole) {
        if (rectangles.size() > MOST_PASSES) {
            Footprint all;
            for (const Footprint& rectangle : rectangles)
                all.unite(rectangle);
            rectangles.assign(1, all);
        }
        partialPass = true;
        for (const Footprint& rectangle : rectangles) {
            damage = rectangle;
            draw(&rectangle);
        }
        partialPass = false;
        whole = overflowed;
    }
    if (whole)
        draw(nullptr);
    inFrame = false;
    return !whole;
}

void GfxObject::markAllMoved()
{
    moved = true;
}

unsigned long GfxObject::frameNumber()
{
    return frames;
}

void GfxObject::cullBackFaces(bool on)
{
    if (cullingBackFaces != on)
        markAllMoved();
    cullingBackFaces = on;
}

bool GfxObject::cullBackFaces()
{
    return cullingBackFaces;
}

void GfxObject::blendOpaque(bool on)
{
    if (blendingOpaque != on)
        markAllMoved();
    blendingOpaque = on;
}

bool GfxObject::beginCulling(bool mirrored)
{
    if (!cullingBackFaces || glIsEnabled(GL_CULL_FACE))
        return false;
    glCullFace(GL_BACK);
    glFrontFace(mirrored ? GL_CW : GL_CCW);
    glEnable(GL_CULL_FACE);
    return true;
}

std::optional<double> GfxObject::eyeZ()
{
    double p[16];
    double m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    // Rows x, y and w of projection times model-view (both column-major): the eye, in the
    // local frame, is the point that all three send to zero.
    double r[3][4];
    const int rows[3] = { 0, 1, 3 };
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += p[k * 4 + rows[i]] * m[c * 4 + k];
            r[i][c] = sum;
        }
    // That point is the generalised cross product of the three rows (signed 3 x 3 minors).
    const auto minor = [&r](int a, int b, int c) {
        return r[0][a] * (r[1][b] * r[2][c] - r[1][c] * r[2][b])
            - r[0][b] * (r[1][a] * r[2][c] - r[1][c] * r[2][a])
            + r[0][c] * (r[1][a] * r[2][b] - r[1][b] * r[2][a]);
    };
    const double ez = -minor(0, 1, 3);
    const double ew = minor(0, 1, 2);
    // A parallel projection's eye lies at infinity.
    if (std::fabs(ew) <= 1e-12 * std::fabs(ez))
        return std::nullopt;
    return ez / ew;
}

void GfxObject::endCulling(bool begun)
{
    if (!begun)
        return;
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
}

void GfxObject::computeFootprint()
{
    _footprint = Footprint();
    float lower[3];
    float upper[3];
    if (!localBounds(lower, upper))
        return;
    double modelview[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int corner = 0; corner < 8; ++corner) {
        const double v[4] = { (corner & 1) ? upper[0] : lower[0],
            (corner & 2) ? upper[1] : lower[1], (corner & 4) ? upper[2] : lower[2], 1.0 };
        double eye[4];
        for (int r = 0; r < 4; ++r)
            eye[r] = modelview[r] * v[0] + modelview[4 + r] * v[1] + modelview[8 + r] * v[2]
                + modelview[12 + r] * v[3];
        double clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1]
                + projection[8 + r] * eye[2] + projection[12 + r] * eye[3];
        // Behind the eye: the projection of the box is not its corners' hull.
        if (!(clip[3] > 1e-6)) {
            _footprint = wholeViewport();
            return;
        }
        const double x = viewport[0] + (clip[0] / clip[3] + 1.0) * 0.5 * viewport[2];
        const double y = viewport[1] + (clip[1] / clip[3] + 1.0) * 0.5 * viewport[3];
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    const Footprint all = wholeViewport();
    const auto clamp = [](double value, int low, int high) {
        return static_cast<int>(std::max<double>(low, std::min<double>(high, value)));
    };
    _footprint.x0 = clamp(std::floor(x0) - FOOTPRINT_MARGIN, all.x0, all.x1);
    _footprint.y0 = clamp(std::floor(y0) - FOOTPRINT_MARGIN, all.y0, all.y1);
    _footprint.x1 = clamp(std::ceil(x1) + FOOTPRINT_MARGIN, all.x0, all.x1);
    _footprint.y1 = clamp(std::ceil(y1) + FOOTPRINT_MARGIN, all.y0, all.y1);
}

void GfxObject::drawObject()
{
    // Drawn on its own, outside the scene view's frame: a frame of its own.
    if (!inFrame && !drawingParent)
        ++frames;
    if (_parent.load(std::memory_order_relaxed) != drawingParent)
        _parent.store(drawingParent, std::memory_order_release);
    if (_preparedFrame != frames)
        prepare();
    if (inFrame && !_registered) {
        registry.push_back(this);
        _registered = true;
    }
    // Unchanged and outside the damage: what the window shows of it is still right.
    if (partialPass && _footprintKnown && !_footprint.intersects(damage)
        && !_changed.load(std::memory_order_acquire)
        && !_lookChanged.load(std::memory_order_acquire)) {
        if (growingFootprint)
            growingFootprint->unite(_footprint);
        return;
    }
    _lookChanged.store(false, std::memory_order_seq_cst);
    const Footprint before = _footprint;
    const bool known = _footprintKnown;
    if (!_visible) {
        if (inFrame) {
            _footprint = Footprint();
            _footprintKnown = true;
        }
        return;
    }
    glPushMatrix();
    glTranslatef(_position[0], _position[1], _position[2]);
    glRotatef(_rotation[0], 0.0f, 1.0f, 0.0f);
    glRotatef(_rotation[1], 1.0f, 0.0f, 0.0f);
    glRotatef(_rotation[2], 0.0f, 0.0f, 1.0f);
    updateMaterial();
    Footprint* const outerFootprint = growingFootprint;
    if (inFrame) {
        computeFootprint();
        growingFootprint = &_footprint;
    }
    GfxObject* const outer = drawingParent;
    drawingParent = this;
    drawComponent();
    drawingParent = outer;
    growingFootprint = outerFootprint;
    glPopMatrix();
    if (inFrame) {
        _footprintKnown = true;
        const bool same = known && before.x0 == _footprint.x0 && before.y0 == _footprint.y0
            && before.x1 == _footprint.x1 && before.y1 == _footprint.y1;
        if (partialPass && !same && !damage.contains(_footprint))
            overflowed = true;
        if (growingFootprint)
            growingFootprint->unite(_footprint);
    }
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

    if (blendingOpaque || !opaque())
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    glColor4f(r, g, b, a);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, _shininess);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
}
