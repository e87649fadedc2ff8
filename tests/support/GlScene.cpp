/*
 * Sets up an offscreen OpenGL context with fixed-function state and lets tests draw into a
 * framebuffer object and read pixels back. The constructor stops at the first step that fails,
 * leaving valid() false and a reason in error(); the drawing and reading methods need a valid
 * scene. A test calls beginFrame(), draws, then reads with image() or pixel(). Image coordinates
 * have their origin at the top left, OpenGL's at the bottom left, so each reader flips y.
 */
#include "GlScene.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <vector>

namespace {

const float LIGHT_POSITION[4] = { 200.0f, 300.0f, 500.0f, 1.0f };
constexpr float VIEW_HEIGHT = 160.0f;
constexpr float CAMERA_DISTANCE = 500.0f;

void loadProjection(int width, int height)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The angle at which 160 units fill the height at distance 500: 2 * atan(80 / 500) is about
    // 18.2 degrees. At 600 pixels high, one unit at z = 0 covers 3.75 pixels.
    const float fieldOfView = static_cast<float>(
        2.0 * std::atan(0.5 * VIEW_HEIGHT / CAMERA_DISTANCE) * 180.0 / 3.14159265);
    gluPerspective(fieldOfView, static_cast<double>(width) / height, 1.0, 1000.0);
    // The camera goes into the projection matrix, so the model-view matrix starts as identity and
    // holds only the scene's own transforms.
    gluLookAt(0, 0, CAMERA_DISTANCE, 0, 0, 0, 0, 1, 0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}

GlScene::GlScene(int width, int height)
    : _width(width)
    , _height(height)
    , _valid(false)
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    _surface = std::make_unique<QOffscreenSurface>();
    _surface->setFormat(format);
    _surface->create();
    _context = std::make_unique<QOpenGLContext>();
    _context->setFormat(format);
    if (!_context->create()) {
        _error = "no OpenGL context on this display";
        return;
    }
    if (!_context->makeCurrent(_surface.get())) {
        _error = "the OpenGL context cannot be made current";
        return;
    }
    // The driver may return another profile than requested, and the matrix stack and lighting
    // calls below do not exist in a core profile.
    if (_context->format().profile() == QSurfaceFormat::CoreProfile) {
        _error = "only a core profile context is available";
        return;
    }
    // The depth test needs a depth buffer in the framebuffer object itself, as the surface's own
    // is not used while it is bound.
    _fbo = std::make_unique<QOpenGLFramebufferObject>(
        width, height, QOpenGLFramebufferObject::CombinedDepthStencil);
    if (!_fbo->isValid()) {
        _error = "no framebuffer object";
        return;
    }
    _fbo->bind();
    glViewport(0, 0, width, height);

    // The scene view's state, so that colours and blending come out as in the program.
    glClearColor(0, 0, 0, 0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_COLOR_MATERIAL);
    // Under lighting, glColor would otherwise have no effect; this makes it set the front
    // material.
    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // OpenGL transforms a light's position by the model-view matrix of the moment, so the identity
    // loaded just above keeps it in scene coordinates.
    glLightfv(GL_LIGHT0, GL_POSITION, LIGHT_POSITION);
    glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 1.0f);
    glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 0.001f);
    glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0.0f);
    _valid = glGetError() == GL_NO_ERROR;
    if (!_valid)
        _error = "OpenGL set-up failed";
}

GlScene::~GlScene()
{
    // Deleting the framebuffer object needs its context current. After a failed set-up the context
    // may be unusable and _fbo null, hence the checks.
    if (_context && _context->isValid())
        _context->makeCurrent(_surface.get());
    _fbo.reset();
    if (_context)
        _context->doneCurrent();
}

void GlScene::makeCurrent()
{
    _context->makeCurrent(_surface.get());
    _fbo->bind();
}

void GlScene::beginFrame()
{
    makeCurrent();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    loadProjection(_width, _height);
}

QImage GlScene::image()
{
    makeCurrent();
    glFinish();
    std::vector<unsigned char> rgba(static_cast<std::size_t>(_width) * _height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    QImage result(_width, _height, QImage::Format_RGB32);
    for (int y = 0; y < _height; ++y) {
        // OpenGL delivers the bottom row first, so at height 600 image row 0 is read from row 599.
        const unsigned char* row
            = rgba.data() + static_cast<std::size_t>(_height - 1 - y) * _width * 4;
        for (int x = 0; x < _width; ++x)
            result.setPixel(x, y, qRgb(row[4 * x], row[4 * x + 1], row[4 * x + 2]));
    }
    return result;
}

QPoint GlScene::toPixel(float x, float y, float z) const
{
    _context->makeCurrent(_surface.get());
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Overwrites both matrices, which is why both were pushed. The model-view mode is current on
    // return, whatever it was before.
    loadProjection(_width, _height);
    double modelView[16];
    double projection[16];
    const int viewport[4] = { 0, 0, _width, _height };
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    double wx = 0;
    double wy = 0;
    double wz = 0;
    gluProject(x, y, z, modelView, projection, viewport, &wx, &wy, &wz);
    // At 800 x 600 the point (10, 10, 0) projects to (437.5, 337.5), giving column 437 and row 599
    // - 337 = 262.
    return QPoint(static_cast<int>(std::floor(wx)), _height - 1 - static_cast<int>(std::floor(wy)));
}

QColor GlScene::pixel(QPoint p)
{
    makeCurrent();
    glFinish();
    unsigned char rgba[4] = { 0, 0, 0, 0 };
    // The point must lie inside the frame, as OpenGL leaves values read from outside it undefined.
    glReadPixels(p.x(), _height - 1 - p.y(), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return QColor(rgba[0], rgba[1], rgba[2]);
}
