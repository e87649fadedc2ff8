#pragma once

#include "util/Interpolator.h"

#include <QOpenGLWidget>
#include <QPoint>
#include <QSize>

#include <vector>

class GfxObject;
class QMouseEvent;

// The 3D scene view: draws every scene object once per frame and turns the first one (the
// pad grid) with the mouse. GUI thread only. It takes no lock itself: scene objects whose state
// the MIDI input thread writes (the pad grid) copy it under the MIDI lock in their own draw.
class GLWidget : public QOpenGLWidget {
    Q_OBJECT

public:
    explicit GLWidget(QWidget* parent = nullptr);
    ~GLWidget() override;

    // A multisampled format with a compatibility profile, so immediate-mode OpenGL works.
    static QSurfaceFormat sceneFormat();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Appends to the draw list; not owned, never removed.
    void addGfxObject(GfxObject* object);
    const std::vector<GfxObject*>& gfxObjects() const { return _gfxObjects; }

    int xRotation() const { return _xRot; }
    int yRotation() const { return _yRot; }
    int zRotation() const { return _zRot; }
    const Interpolator& xRotInterp() const { return _xRotInterp; }
    const Interpolator& yRotInterp() const { return _yRotInterp; }
    // Frames drawn so far (paintGL runs).
    unsigned long frameCount() const { return _frameCount; }

    static void gfxPerspective(
        float aspect, float viewHeight, float zNear, float zFar, float distance);

public slots:
    void animate();
    void setXRotation(int angle);
    void setYRotation(int angle);
    void setZRotation(int angle);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void applyProjection();

    std::vector<GfxObject*> _gfxObjects;
    int _xRot;
    int _yRot;
    int _zRot;
    Interpolator _xRotInterp;
    Interpolator _yRotInterp;
    float _cameraDistance;
    float _viewWidth;
    float _viewHeight;
    QPoint _lastPos;
    unsigned long _frameCount;
};
