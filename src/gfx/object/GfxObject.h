#pragma once

#include <QColor>

// Base of everything drawn in the scene: placement, colour, material and visibility.
// Drawing runs on the GUI thread with the scene's OpenGL context current; the members are
// public so that composites can set up their children and keyboard code can read _visible.
class GfxObject {
public:
    GfxObject();
    virtual ~GfxObject() = default;

    void translate(float x, float y, float z);
    // a about y, b about x, c about z, in degrees.
    void rotate(float a, float b, float c);
    void color(QColor& c);
    void color(int r, int g, int b, int a);

    // Transform, material, then drawComponent(); nothing at all when hidden.
    void drawObject();
    void updateMaterial();

    bool _visible;
    float _position[3];
    float _rotation[3];
    QColor _color;
    float _emission;
    float _shininess;
    float _specular;

protected:
    // Geometry in the local frame; may move the current matrix but not push without popping.
    virtual void drawComponent() = 0;
};
