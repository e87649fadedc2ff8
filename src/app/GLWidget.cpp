#include "app/GLWidget.h"

#include "app/BackBuffer.h"

#include "gfx/object/GfxObject.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLWindow>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QSurfaceFormat>

#include <GL/gl.h>
#include <GL/glu.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// A positional light above, right of and in front of the scene.
static const GLfloat lightPosition[4] = { 200.0f, 300.0f, 500.0f, 1.0f };

// A turn closer than this to its target is finished.
static const float SETTLED_DEGREES = 0.001f;

namespace {

// Qt gives every X window it creates the program's _NET_WM_PID, which marks a top-level window of
// a client; the embedded scene window is none, and tools that list a program's windows by it
// (xdotool search --pid) would count it. Removed before the window is mapped.
void dropWindowPid(QWindow& window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    static const char NAME[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, sizeof NAME - 1, NAME), nullptr);
    if (!atom)
        return;
    xcb_delete_property(connection, static_cast<xcb_window_t>(window.winId()), atom->atom);
    std::free(atom);
    xcb_flush(connection);
}

} // namespace

// The window the scene is drawn into: QOpenGLWindow's calls and the mouse go to the view. It draws
// the whole frame each time into the back buffer (NoPartialUpdate), so no framebuffer object is
// copied. GUI thread only.
class GLWidget::SceneWindow : public QOpenGLWindow {
public:
    explicit SceneWindow(GLWidget& view)
        // The global share context (null unless the application asks for one): views that share
        // glyph lists, as in the frame benchmark, keep sharing them.
        : QOpenGLWindow(QOpenGLContext::globalShareContext(), NoPartialUpdate)
        , _view(view)
    {
        // Keys belong to the main window (pads, menu shortcuts, focus-loss release): a click on
        // the scene must not move the keyboard focus here.
        setFlag(Qt::WindowDoesNotAcceptFocus);
    }

    void paint()
    {
        makeCurrent();
        _view.paintGL();
    }

protected:
    void initializeGL() override { _view.initializeGL(); }
    void resizeGL(int w, int h) override { _view.resizeGL(w, h); }
    void paintGL() override { _view.paintGL(); }
    void mousePressEvent(QMouseEvent* event) override { _view.mousePressEvent(event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { _view.mouseDoubleClickEvent(event); }
    void mouseMoveEvent(QMouseEvent* event) override { _view.mouseMoveEvent(event); }
    // While no window of the program has the keyboard focus (the X focus on the root window),
    // the X server gives a key to the window under the pointer, which may be this one: keys
    // belong to the main window, as they did when the pointer was over any part of it.
    void keyPressEvent(QKeyEvent* event) override { forward(event); }
    void keyReleaseEvent(QKeyEvent* event) override { forward(event); }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Leave)
            emit _view.pointerLeft();
        if (event->type() == QEvent::PlatformSurface
            && static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()
                == QPlatformSurfaceEvent::SurfaceCreated)
            dropWindowPid(*this);
        return QOpenGLWindow::event(event);
    }

private:
    void forward(QKeyEvent* event)
    {
        QWindow* top = _view.window()->windowHandle();
        if (top && top != this)
            QCoreApplication::sendEvent(top, event);
    }

    GLWidget& _view;
};

GLWidget::GLWidget(QWidget* parent)
    : QWidget(parent)
    , _sceneWindow(new SceneWindow(*this))
    , _container(QWidget::createWindowContainer(_sceneWindow, this))
    , _xRot(0)
    , _yRot(0)
    , _zRot(0)
    , _xRotInterp(0.0f, 0.0f, 0.3f)
    , _yRotInterp(0.0f, 0.0f, 0.3f)
    , _cameraDistance(500.0f)
    , _viewWidth(0.0f)
    , _viewHeight(0.0f)
    , _lastPos(0, 0)
    , _frameCount(0)
    , _tickCount(0)
    , _wholeFrame(true)
    , _partialFrames(0)
{
    _container->setFocusPolicy(Qt::NoFocus);
    setFormat(sceneFormat());
}

// The scene window goes while the view is whole: it may call back into the view as it closes.
GLWidget::~GLWidget()
{
    delete _container;
}

QSurfaceFormat GLWidget::contextFormat()
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    // The scene draws straight into its window, whose framebuffer has depth only when asked.
    format.setDepthBufferSize(24);
    return format;
}

QSurfaceFormat GLWidget::sceneFormat()
{
    QSurfaceFormat format = contextFormat();
    format.setSamples(sceneSamples());
    return format;
}

bool GLWidget::isSoftwareRenderer(const QString& renderer)
{
    for (const char* name : { "llvmpipe", "softpipe", "swrast", "Software Rasterizer" })
        if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    return false;
}

const QString& GLWidget::rendererName()
{
    static const QString name = [] {
        QOffscreenSurface surface;
        const QSurfaceFormat format = contextFormat();
        surface.setFormat(format);
        surface.create();
        QOpenGLContext context;
        context.setFormat(format);
        if (!context.create() || !context.makeCurrent(&surface))
            return QString();
        const GLubyte* renderer = glGetString(GL_RENDERER);
        QString result
            = renderer ? QString::fromLatin1(reinterpret_cast<const char*>(renderer)) : QString();
        context.doneCurrent();
        return result;
    }();
    return name;
}

// By default llvmpipe starts one thread per core, and their hand-offs cost more CPU than they
// save on a scene this small: with none, the GUI thread (which also plays the keyboard pads)
// rasterises alone, for about a millisecond longer a frame. See README, "CPU share".
void GLWidget::chooseSoftwareThreads()
{
    if (!qEnvironmentVariableIsSet("LP_NUM_THREADS"))
        qputenv("LP_NUM_THREADS", QByteArray::number(SOFTWARE_THREADS));
}

int GLWidget::sceneSamples()
{
    static const int samples = [] {
        bool ok = false;
        const int chosen = qEnvironmentVariableIntValue("PALLOMEX_SAMPLES", &ok);
        if (ok && chosen >= 0 && chosen <= 16)
            return chosen;
        return isSoftwareRenderer(rendererName()) ? SOFTWARE_SAMPLES : HARDWARE_SAMPLES;
    }();
    return samples;
}

QSize GLWidget::sizeHint() const
{
    return QSize(800, 600);
}

QSize GLWidget::minimumSizeHint() const
{
    return QSize(50, 50);
}

void GLWidget::setFormat(const QSurfaceFormat& format)
{
    _sceneWindow->setFormat(format);
}

QSurfaceFormat GLWidget::format() const
{
    return _sceneWindow->format();
}

QOpenGLContext* GLWidget::context() const
{
    return _sceneWindow->context();
}

void GLWidget::makeCurrent()
{
    _sceneWindow->makeCurrent();
}

void GLWidget::doneCurrent()
{
    _sceneWindow->doneCurrent();
}

QWindow* GLWidget::sceneWindow() const
{
    return _sceneWindow;
}

void GLWidget::update()
{
    _sceneWindow->update();
}

void GLWidget::repaint()
{
    // What an expose sends: the window draws the frame and swaps it in, now.
    QPaintEvent paint(QRect(QPoint(0, 0), _sceneWindow->size()));
    QCoreApplication::sendEvent(_sceneWindow, &paint);
}

QImage GLWidget::grabFramebuffer()
{
    // A window shown but not yet told its size has no context yet: the resize creates it.
    if (!_sceneWindow->isValid() && _sceneWindow->handle()) {
        QResizeEvent resize(_sceneWindow->size(), _sceneWindow->size());
        QCoreApplication::sendEvent(_sceneWindow, &resize);
    }
    if (!_sceneWindow->isValid())
        return QImage();
    _sceneWindow->paint();
    // The frame is still in the back buffer, where QOpenGLWindow reads it; then it is shown.
    const QImage frame = _sceneWindow->grabFramebuffer();
    if (_sceneWindow->isExposed())
        _sceneWindow->context()->swapBuffers(_sceneWindow);
    return frame;
}

void GLWidget::resizeEvent(QResizeEvent* event)
{
    _container->setGeometry(0, 0, event->size().width(), event->size().height());
    QWidget::resizeEvent(event);
}

void GLWidget::addGfxObject(GfxObject* object)
{
    _gfxObjects.push_back(object);
    _wholeFrame = true;
    update();
}

bool GLWidget::turning() const
{
    // The turn moves on only while there is an object to turn.
    return !_gfxObjects.empty()
        && (_xRotInterp.current != _xRotInterp.target || _yRotInterp.current != _yRotInterp.target);
}

bool GLWidget::needsFrame() const
{
    if (_wholeFrame || turning())
        return true;
    for (const GfxObject* object : _gfxObjects)
        if (object->changed())
            return true;
    return false;
}

void GLWidget::gfxPerspective(
    float aspect, float viewHeight, float zNear, float zFar, float distance)
{
    const float fieldOfView
        = static_cast<float>(2.0 * std::atan((0.5 * viewHeight) / distance) * 180.0 / 3.14159265);
    gluPerspective(fieldOfView, aspect, zNear, zFar);
}

void GLWidget::animate()
{
    ++_tickCount;
    if (needsFrame())
        update();
}

void GLWidget::setXRotation(int angle)
{
    if (angle == _xRot)
        return;
    _xRot = angle;
    _xRotInterp.target = static_cast<float>(angle);
    update();
}

void GLWidget::setYRotation(int angle)
{
    if (angle == _yRot)
        return;
    _yRot = angle;
    _yRotInterp.target = static_cast<float>(angle);
    update();
}

void GLWidget::setZRotation(int angle)
{
    while (angle < 0)
        angle += 360;
    while (angle > 360)
        angle -= 360;
    if (angle == _zRot)
        return;
    _zRot = angle;
    update();
}

void GLWidget::mousePressEvent(QMouseEvent* event)
{
    _lastPos = event->position().toPoint();
}

void GLWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    _lastPos = event->position().toPoint();
    setXRotation(0);
    setYRotation(0);
}

void GLWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int dx = pos.x() - _lastPos.x();
    const int dy = pos.y() - _lastPos.y();
    if (event->buttons() & Qt::LeftButton)
        setYRotation(_yRot + 4 * dy);
    else if (event->buttons() & Qt::RightButton)
        setXRotation(_xRot + 4 * dx);
    else if (event->buttons() == Qt::NoButton)
        emit pointerMoved(pos);
    _lastPos = pos;
}

void GLWidget::initializeGL()
{
    const QString renderer
        = QString::fromLatin1(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    _softwareRenderer = isSoftwareRenderer(renderer);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_MULTISAMPLE);
    glEnable(GL_POLYGON_SMOOTH);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
    glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 1.0f);
    glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 0.001f);
    glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0.0f);
    // Blending an opaque fragment changes nothing unless polygon smoothing gave its edge pixels
    // a coverage alpha. OpenGL ignores polygon smoothing with multisampling, and llvmpipe does
    // not smooth polygons (the scene's pixels are the same with it off).
    const bool multisampling = context() && context()->format().samples() > 0;
    GfxObject::blendOpaque(!multisampling && !renderer.contains(QLatin1String("llvmpipe")));
}

void GLWidget::resizeGL(int w, int h)
{
    glViewport(0, 0, w, h);
    _viewWidth = static_cast<float>(w);
    _viewHeight = static_cast<float>(h);
    applyProjection();
    _wholeFrame = true;
}

void GLWidget::redrawWhole()
{
    _wholeFrame = true;
}

void GLWidget::drawScene(const GfxObject::Footprint* damage)
{
    if (damage) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(damage->x0, damage->y0, std::max(0, damage->x1 - damage->x0),
            std::max(0, damage->y1 - damage->y0));
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (GfxObject* object : _gfxObjects)
        object->drawObject();
    if (damage)
        glDisable(GL_SCISSOR_TEST);
}

void GLWidget::paintGL()
{
    ++_frameCount;
    // A turn under way moves the first object during this frame.
    const bool whole = _wholeFrame || turning() || !BackBuffer::keepsLastFrame(_softwareRenderer);
    _wholeFrame = false;
    applyProjection();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Every object takes its news first; then either the whole scene is drawn, or only the
    // changed footprints, the rest of the framebuffer staying as the last frame left it.
    if (GfxObject::drawFrame(
            whole, [this](const GfxObject::Footprint* rectangle) { drawScene(rectangle); }))
        ++_partialFrames;
    // The turn moves one step per frame, shown by the next.
    if (!_gfxObjects.empty()) {
        settle(_xRotInterp);
        settle(_yRotInterp);
        _gfxObjects[0]->rotate(_xRotInterp.current, _yRotInterp.current, static_cast<float>(_zRot));
    }
}

// One step of a turn; the last thousandth of a degree is taken at once, so that a turn ends (and
// with it the frames that draw it) instead of creeping on for hundreds of frames.
void GLWidget::settle(Interpolator& interpolator)
{
    interpolator.step();
    if (std::fabs(interpolator.target - interpolator.current) < SETTLED_DEGREES)
        interpolator.current = interpolator.target;
}

float GLWidget::viewHeight(float aspect)
{
    // Narrow windows see more height, so that the scene's full width fits too.
    return aspect > 0.0f ? std::max(VIEW_HEIGHT, SCENE_WIDTH / aspect) : VIEW_HEIGHT;
}

// The camera is part of the projection matrix, so the model-view matrix stays the objects' own.
void GLWidget::applyProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const float aspect = _viewWidth / _viewHeight;
    gfxPerspective(aspect, viewHeight(aspect), 1.0f, 1000.0f, 500.0f);
    gluLookAt(0.0, 0.0, _cameraDistance, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
}
