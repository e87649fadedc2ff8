#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>

#include <memory>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

// A real OpenGL compatibility context on the test display, drawing into a framebuffer object of
// a given size, with the scene view's state, light, projection and camera (160 units of height
// visible at z = 0, eye at (0, 0, 500)). One thread: the test's.
class GlScene {
public:
    GlScene(int width, int height);
    ~GlScene();

    // False when no context could be made; error() says why.
    bool valid() const { return _valid; }
    const QString& error() const { return _error; }

    void makeCurrent();
    // Clears to black and loads the projection, camera and an identity model-view.
    void beginFrame();
    // Everything drawn since beginFrame(), top row first.
    QImage image();
    // The pixel (top-left origin) where a scene point lands under the scene's camera, and its
    // colour (alpha ignored). The current matrices are left as they were.
    QPoint toPixel(float x, float y, float z) const;
    QColor pixel(QPoint p);
    QColor pixelAt(float x, float y, float z) { return pixel(toPixel(x, y, z)); }

    int width() const { return _width; }
    int height() const { return _height; }

private:
    int _width;
    int _height;
    bool _valid;
    QString _error;
    std::unique_ptr<QOffscreenSurface> _surface;
    std::unique_ptr<QOpenGLContext> _context;
    std::unique_ptr<QOpenGLFramebufferObject> _fbo;
};
