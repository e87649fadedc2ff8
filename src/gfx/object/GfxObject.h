#pragma once

#include <QColor>

#include <atomic>
#include <functional>
#include <optional>

// Base of everything drawn in the scene: placement, colour, material and visibility.
// Drawing runs on the GUI thread with the scene's OpenGL context current.
//
// Frames: a change of look raises the object's "changed" flag (the setters here do it; a subclass
// calls markChanged() for its own state, from any thread, lock-free) and the flag climbs to the
// object's parents, learnt when they draw it. A subclass that moves on its own (pulse, fade,
// slide) returns true from animating() while it does. The scene view draws on a tick only when a
// top-level object is changed().
//
// A frame has two steps. prepare() first: each object takes what other threads wrote for it
// (prepareFrame()), so that every change this frame shows is known before anything is drawn; a
// change made while preparing is news for this frame only and raises no flag for the next one.
// Then drawObject(), which draws (an object that moves itself after it is drawn, as a slide does,
// moves for the next frame, once per frame). Each drawn object remembers its footprint, the window
// rectangle it covered. When no object moved, grew, appeared or vanished (markMoved()) since the
// last frame, the scene view redraws only the footprints of the objects whose look changed and
// skips every object that touches none of them (see beginFrame()).
class GfxObject {
public:
    using Triple = float[3];

    GfxObject();
    // A copy takes the look, not the place in the scene: no parent, and changed.
    GfxObject(const GfxObject& other);
    GfxObject& operator=(const GfxObject& other);
    virtual ~GfxObject();

    // Setters: GUI thread; each raises the flag when the value differs.
    void translate(float x, float y, float z);
    // a about y, b about x, c about z, in degrees.
    void rotate(float a, float b, float c);
    void color(QColor& c);
    void color(int r, int g, int b, int a);
    void visible(bool v);
    void emission(float e);
    void shininess(float s);
    void specular(float s);

    bool visible() const { return _visible; }
    const Triple& position() const { return _position; }
    const Triple& rotation() const { return _rotation; }
    const QColor& color() const { return _color; }
    // Alpha 255: nothing behind shows through.
    bool opaque() const { return _color.alpha() == 255; }
    float emission() const { return _emission; }
    float shininess() const { return _shininess; }
    float specular() const { return _specular; }

    // Any thread, never blocks: the look changed, draw the object (and its parents) again.
    void markChanged();
    // Any thread: whether the object changed (or animates) since it was last drawn.
    bool changed() const { return _changed.load(std::memory_order_acquire); }
    // GUI thread, after each draw of a visible object: true while the look moves on by itself,
    // so that the next tick draws again.
    virtual bool animating() const { return false; }

    // Transform, material, then drawComponent(); nothing at all when hidden. Clears changed().
    // Called outside a frame of the scene view (beginFrame()), a top-level call is a frame of
    // its own: each object is prepared as it is drawn.
    void drawObject();
    void updateMaterial();

    // A rectangle of window pixels, OpenGL's way up; empty when x0 >= x1 or y0 >= y1.
    struct Footprint {
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        bool empty() const { return x0 >= x1 || y0 >= y1; }
        bool intersects(const Footprint& o) const;
        bool contains(const Footprint& o) const;
        void unite(const Footprint& o);
    };
    // Where the object covered the window when last drawn in a frame of the scene view.
    const Footprint& footprint() const { return _footprint; }

    // The scene view's frame, GUI thread, with the projection, the viewport and an identity
    // model-view in place. Prepares every shown object drawn before, then has `draw` clear and
    // draw the scene: once whole (null) when something moved or is new or `whole` asks for it;
    // else once for each rectangle of the damage (the footprints of the changed objects,
    // overlapping ones merged; none when nothing on screen changed), objects that are unchanged
    // and outside it skipped. A partial frame that drew a change outside its rectangle is drawn
    // again whole: drawing is repeatable, nothing is prepared twice. True when the frame was
    // drawn in part only.
    using DrawPass = std::function<void(const Footprint* rectangle)>;
    static bool drawFrame(bool whole, const DrawPass& draw);

    // The closed solids (opaque boxes, glyphs) are wound counter-clockwise seen from outside, so
    // their back faces are never seen: they are culled, which on a software renderer saves
    // their pixels and triangles. On by default; off draws them, for comparison. GUI thread.
    static void cullBackFaces(bool on);
    static bool cullBackFaces();
    // Whether an opaque object draws with blending on, which changes its pixels only where the
    // renderer smooths polygon edges into their alpha (the scene view says); a translucent one
    // always blends. On until told otherwise. GUI thread.
    static void blendOpaque(bool on);

protected:
    // Geometry in the local frame; may move the current matrix but not push without popping.
    virtual void drawComponent() = 0;
    // GUI thread, once per frame before anything is drawn: take the new look that drained
    // events or setters left for this object, step its animations. The default does nothing.
    virtual void prepareFrame() { }
    // The box, in the local frame after the object's own transform, that holds everything
    // drawComponent() draws itself (children excluded: they have their own); false when it
    // draws nothing itself. An object that draws geometry must say where.
    virtual bool localBounds(float (&lower)[3], float (&upper)[3]) const;
    // GUI thread: the geometry changed (moved, resized, reshaped, shown, hidden): the next
    // frame is drawn whole. Also raises changed().
    void markMoved();
    // GUI thread: a change that reaches every object (a drawing option): the next frame is
    // drawn whole.
    static void markAllMoved();
    // GUI thread: the number of the frame being drawn (or last drawn).
    static unsigned long frameNumber();
    // Around drawComponent()'s closed solid: culls back faces when cullBackFaces() and nothing
    // culls already (mirrored: the solid's front faces wind clockwise); endCulling() takes
    // what beginCulling() returned and restores the state.
    static bool beginCulling(bool mirrored = false);
    static void endCulling(bool begun);
    // The z of the current projection's eye in the current model-view's frame; none for a
    // parallel projection. A flat face the eye is behind is culled whole, so with culling on
    // it need not be sent at all.
    static std::optional<double> eyeZ();

private:
    template <typename T> void changeTo(T& member, T value);
    void prepare();
    // Neither the object nor a composite that last drew it is hidden.
    bool shownInScene() const;
    void register_();
    void computeFootprint();

    bool _visible;
    Triple _position;
    Triple _rotation;
    QColor _color;
    float _emission;
    float _shininess;
    float _specular;
    std::atomic<bool> _changed;
    // The look differs from what the window shows: raised with changed(), and by changes made
    // while preparing; cleared when drawn. Any thread sets it, the GUI thread clears it.
    std::atomic<bool> _lookChanged;
    // The composite that last drew this object (null at the top of the scene). Written on the
    // GUI thread while drawing, read by markChanged() on any thread.
    std::atomic<GfxObject*> _parent;
    // GUI thread only from here on.
    unsigned long _preparedFrame;
    bool _registered;
    bool _footprintKnown;
    Footprint _footprint;
};
