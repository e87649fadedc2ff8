#pragma once

#include "gfx/object/GfxObject.h"
#include "util/Interpolator.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QSurfaceFormat>
#include <QWidget>

#include <vector>

class QMouseEvent;
class QOpenGLContext;
class QWindow;

// The 3D scene view: draws every scene object once per frame and turns the first one (the
// pad grid) with the mouse. [GUI] only (midi/Threads.h), and no lock anywhere: what the MIDI
// side played reaches the scene objects when the GUI thread drains its pad events before a
// frame, and each object takes its own new look when the frame is prepared (GfxObject::
// drawFrame). The repaint timer's tick (animate()) draws a frame only when
// an object of the draw list is changed() (see GfxObject) or the widget's own view moved;
// resize, expose and drags draw too. Where the window keeps the last frame (BackBuffer), a frame
// in which nothing moved redraws only the footprints of the objects whose look changed.
// The scene is drawn straight into a QOpenGLWindow embedded in this widget (a window container),
// not through a QOpenGLWidget, whose composition onto the window costs as much CPU on a
// software renderer as the scene itself. The embedded window never takes the keyboard: keys go
// to the main window as before; its mouse events come here.
class GLWidget : public QWidget {
    Q_OBJECT

public:
    explicit GLWidget(QWidget* parent = nullptr);
    ~GLWidget() override;

    // The default format of every context: a compatibility profile, so immediate-mode OpenGL
    // works, and a depth buffer. Set it before the application object exists.
    static QSurfaceFormat contextFormat();
    // contextFormat() with sceneSamples() samples: the scene view's own.
    static QSurfaceFormat sceneFormat();
    // Multisampling of the scene: PALLOMEX_SAMPLES when set (0 to 16), else 4 on hardware and
    // SOFTWARE_SAMPLES on a software renderer, where four samples triple the cost of a frame.
    // Needs the application object; the first call opens a probe context to read the renderer.
    static int sceneSamples();
    static const int HARDWARE_SAMPLES = 4;
    static const int SOFTWARE_SAMPLES = 0;
    // Rasterising threads of Mesa's llvmpipe: sets LP_NUM_THREADS to SOFTWARE_THREADS unless the
    // player has set it. Call before the first OpenGL context opens, when llvmpipe reads it;
    // other drivers ignore the variable.
    static void chooseSoftwareThreads();
    static const int SOFTWARE_THREADS = 0;
    // GL_RENDERER of the display's default context, as the probe read it.
    static const QString& rendererName();
    static bool isSoftwareRenderer(const QString& renderer);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The scene window's format; sceneFormat() unless set before the view is first shown.
    void setFormat(const QSurfaceFormat& format);
    QSurfaceFormat format() const;
    // The scene's context, null until the view has been shown.
    QOpenGLContext* context() const;
    // Makes the scene's context current (nothing before the view has been shown).
    void makeCurrent();
    void doneCurrent();
    // Draws a frame now and returns it; shown on the screen too when the view is exposed.
    QImage grabFramebuffer();
    // The window the scene is drawn into (embedded; it never takes the keyboard focus).
    QWindow* sceneWindow() const;
    // Frames go to the scene window: these hide QWidget's, which would paint only this widget.
    // update() asks for a frame on the window's next update request; repaint() draws one now.
    void update();
    void repaint();

    // Appends to the draw list; not owned, never removed.
    void addGfxObject(GfxObject* object);
    const std::vector<GfxObject*>& gfxObjects() const { return _gfxObjects; }

    int xRotation() const { return _xRot; }
    int yRotation() const { return _yRot; }
    int zRotation() const { return _zRot; }
    const Interpolator& xRotInterp() const { return _xRotInterp; }
    const Interpolator& yRotInterp() const { return _yRotInterp; }
    // Frames drawn so far (paintGL runs) and timer ticks seen (animate() calls).
    unsigned long frameCount() const { return _frameCount; }
    unsigned long tickCount() const { return _tickCount; }
    // Whether the next tick draws: a draw list object changed or animates, the next frame is to
    // be whole (see redrawWhole()), or the turn of the first object has not reached its target.
    bool needsFrame() const;
    // The next frame draws the whole scene, not only what changed (a benchmark's whole repaint).
    void redrawWhole();
    // Frames that redrew only the changed objects' footprints.
    unsigned long partialFrameCount() const { return _partialFrames; }

    static void gfxPerspective(
        float aspect, float viewHeight, float zNear, float zFar, float distance);
    // The scene as the camera fits it: at least 160 units of height in the plane z = 0, and
    // more in a window too narrow for the scene's 210 units of width, scaled alike both ways.
    static constexpr float VIEW_HEIGHT = 160.0f;
    static constexpr float SCENE_WIDTH = 210.0f;
    // The height the camera sees in a window of this aspect (width / height).
    static float viewHeight(float aspect);

signals:
    // The pointer moved over the scene with no button down, in this widget's coordinates; it
    // left the scene.
    void pointerMoved(QPoint position);
    void pointerLeft();

public slots:
    void animate();
    void setXRotation(int angle);
    void setYRotation(int angle);
    void setZRotation(int angle);

protected:
    // The scene window forwards its mouse events here, in this widget's coordinates.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Called by the scene window with its context current, as QOpenGLWindow calls its own.
    virtual void initializeGL();
    virtual void resizeGL(int w, int h);
    virtual void paintGL();

private:
    class SceneWindow;

    void applyProjection();
    // The turn of the first object has not reached its target yet.
    bool turning() const;
    // Clears and draws the draw list: everything, or only inside the damage.
    void drawScene(const GfxObject::Footprint* damage);
    static void settle(Interpolator& interpolator);

    // Owned by _container, which fills this widget.
    SceneWindow* _sceneWindow;
    QWidget* _container;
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
    unsigned long _tickCount;
    // The next frame draws the whole scene: the framebuffer holds no frame of this size yet (new
    // or resized), an object was added, or redrawWhole() asked; cleared by the frame.
    bool _wholeFrame;
    // The context's renderer rasterises in software (set by initializeGL()).
    bool _softwareRenderer = false;
    unsigned long _partialFrames;
};
