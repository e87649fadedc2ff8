#pragma once

#include <QColor>

#include <atomic>

// Base of everything drawn in the scene: placement, colour, material and visibility.
// Drawing runs on the GUI thread with the scene's OpenGL context current.
//
// Frames: a change of look raises the object's "changed" flag (the setters here do it; a subclass
// calls markChanged() for its own state, from any thread, lock-free) and the flag climbs to the
// object's parents, learnt when they draw it. A subclass that moves on its own (pulse, fade,
// slide) returns true from animating() while it does. The scene view draws on a tick only when a
// top-level object is changed(); drawObject() clears the flag and raises it again when animating.
class GfxObject {
public:
    using Triple = float[3];

    GfxObject();
    // A copy takes the look, not the place in the scene: no parent, and changed.
    GfxObject(const GfxObject& other);
    GfxObject& operator=(const GfxObject& other);
    virtual ~GfxObject() = default;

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
    void drawObject();
    void updateMaterial();

protected:
    // Geometry in the local frame; may move the current matrix but not push without popping.
    virtual void drawComponent() = 0;
    // For a drawComponent() that changes its children's look before it draws them: clears the
    // flag those changes raised, so that they cost no second frame. Call it where no other
    // thread can change what is drawn (under the lock that guards it).
    void clearChanged() { _changed.store(false, std::memory_order_seq_cst); }

private:
    template <typename T> void changeTo(T& member, T value);

    bool _visible;
    Triple _position;
    Triple _rotation;
    QColor _color;
    float _emission;
    float _shininess;
    float _specular;
    std::atomic<bool> _changed;
    // The composite that last drew this object (null at the top of the scene). Written on the
    // GUI thread while drawing, read by markChanged() on any thread.
    std::atomic<GfxObject*> _parent;
};
