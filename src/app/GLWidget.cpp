#include "app/GLWidget.h"

#include "gfx/object/GfxObject.h"

#include <QMouseEvent>
#include <QSurfaceFormat>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

// A positional light above, right of and in front of the scene.
static const GLfloat lightPosition[4] = { 200.0f, 300.0f, 500.0f, 1.0f };

GLWidget::GLWidget(QWidget* parent)
    : QOpenGLWidget(parent)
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
{
    setFormat(sceneFormat());
}

GLWidget::~GLWidget() = default;

QSurfaceFormat GLWidget::sceneFormat()
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSamples(4);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    return format;
}

QSize GLWidget::sizeHint() const
{
    return QSize(800, 600);
}

QSize GLWidget::minimumSizeHint() const
{
    return QSize(50, 50);
}

void GLWidget::addGfxObject(GfxObject* object)
{
    _gfxObjects.push_back(object);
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
    repaint();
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
    _lastPos = pos;
}

void GLWidget::initializeGL()
{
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
}

void GLWidget::resizeGL(int w, int h)
{
    glViewport(0, 0, w, h);
    _viewWidth = static_cast<float>(w);
    _viewHeight = static_cast<float>(h);
    applyProjection();
}

void GLWidget::paintGL()
{
    ++_frameCount;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    applyProjection();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (std::size_t i = 0; i < _gfxObjects.size(); ++i) {
        _gfxObjects[i]->drawObject();
        if (i == 0) {
            _xRotInterp.step();
            _yRotInterp.step();
            _gfxObjects[0]->rotate(
                _xRotInterp.current, _yRotInterp.current, static_cast<float>(_zRot));
        }
    }
}

// The camera is part of the projection matrix, so the model-view matrix stays the objects' own.
void GLWidget::applyProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gfxPerspective(_viewWidth / _viewHeight, 160.0f, 1.0f, 1000.0f, 500.0f);
    gluLookAt(0.0, 0.0, _cameraDistance, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
}
