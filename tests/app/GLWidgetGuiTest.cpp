#include "app/GLWidget.h"

#include "AppTestSupport.h"
#include "gfx/object/GfxBoxObject.h"
#include "gfx/object/GfxFtStringObject.h"
#include "key/KeyState.h"
#include "key/gfx/KeyStateLabel.h"
#include "pad/gfx/PadControllerObject.h"

#include <QMouseEvent>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

using apptest::scenePixel;

namespace {

void sendMouse(GLWidget& widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
    Qt::MouseButtons buttons)
{
    QMouseEvent event(
        type, QPointF(pos), QPointF(widget.mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

// A press at from, then one move to to with the buttons held.
void drag(GLWidget& widget, QPoint from, QPoint to, Qt::MouseButtons buttons)
{
    const Qt::MouseButton first = (buttons & Qt::LeftButton) ? Qt::LeftButton
        : (buttons & Qt::RightButton)                        ? Qt::RightButton
                                                             : Qt::MiddleButton;
    sendMouse(widget, QEvent::MouseButtonPress, from, first, buttons);
    sendMouse(widget, QEvent::MouseMove, to, Qt::NoButton, buttons);
}

class GLWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _widget.resize(800, 600);
        ASSERT_TRUE(apptest::showExposed(_widget))
            << "the scene view was never exposed on the X display";
    }

    GLWidget _widget;
};

} // namespace

TEST(GLWidgetSize, AsksFor800By600AndAcceptsDownTo50By50)
{
    GLWidget widget;
    EXPECT_EQ(widget.sizeHint(), QSize(800, 600));
    EXPECT_EQ(widget.minimumSizeHint(), QSize(50, 50));
}

TEST(GLWidgetRotation, ThirdAngleIsNormalisedInto0To360)
{
    struct Case {
        int angle;
        int expected;
    };
    const Case cases[]
        = { { -10, 350 }, { 720, 360 }, { 725, 5 }, { 360, 360 }, { -725, 355 }, { 0, 0 } };
    for (const Case& c : cases) {
        GLWidget widget;
        widget.setZRotation(c.angle);
        EXPECT_EQ(widget.zRotation(), c.expected) << "angle " << c.angle;
    }
}

TEST(GLWidgetRotation, DragsTurnFourDegreesPerPixel)
{
    struct Case {
        const char* name;
        Qt::MouseButtons buttons;
        QPoint delta;
        int xRot;
        int yRot;
    };
    const Case cases[] = {
        { "left down", Qt::LeftButton, { 0, 10 }, 0, 40 },
        { "left up", Qt::LeftButton, { 0, -5 }, 0, -20 },
        { "left sideways", Qt::LeftButton, { 7, 0 }, 0, 0 },
        { "right sideways", Qt::RightButton, { 5, 0 }, 20, 0 },
        { "right left", Qt::RightButton, { -3, 0 }, -12, 0 },
        { "right down", Qt::RightButton, { 0, 9 }, 0, 0 },
        { "both, left wins", Qt::LeftButton | Qt::RightButton, { 3, 2 }, 0, 8 },
        { "middle", Qt::MiddleButton, { 10, 10 }, 0, 0 },
    };
    for (const Case& c : cases) {
        GLWidget widget;
        drag(widget, QPoint(100, 100), QPoint(100, 100) + c.delta, c.buttons);
        EXPECT_EQ(widget.xRotation(), c.xRot) << c.name;
        EXPECT_EQ(widget.yRotation(), c.yRot) << c.name;
        EXPECT_FLOAT_EQ(widget.xRotInterp().target, static_cast<float>(c.xRot)) << c.name;
        EXPECT_FLOAT_EQ(widget.yRotInterp().target, static_cast<float>(c.yRot)) << c.name;
    }
}

TEST(GLWidgetRotation, EveryMoveRemembersThePositionEvenWithoutAnAngle)
{
    GLWidget widget;
    drag(widget, QPoint(0, 0), QPoint(50, 50), Qt::MiddleButton);
    sendMouse(widget, QEvent::MouseMove, QPoint(50, 60), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(widget.yRotation(), 40);
    sendMouse(widget, QEvent::MouseMove, QPoint(50, 58), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(widget.yRotation(), 32);
}

TEST_F(GLWidgetTest, EmptySceneIsBlackAndLeavesTheInterpolatorsAlone)
{
    _widget.setYRotation(40);
    const QImage frame = _widget.grabFramebuffer();
    ASSERT_EQ(frame.size(), QSize(800, 600));
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            ASSERT_EQ(frame.pixel(x, y) & 0xffffff, 0u) << "pixel " << x << "," << y;
    EXPECT_FLOAT_EQ(_widget.yRotInterp().current, 0.0f);
    EXPECT_FLOAT_EQ(_widget.yRotInterp().target, 40.0f);
}

TEST_F(GLWidgetTest, PadGridLandsWhereTheSceneUnitsPutIt)
{
    PadControllerObject grid;
    _widget.addGfxObject(&grid);
    const QImage frame = _widget.grabFramebuffer();
    const int w = frame.width();
    const int h = frame.height();

    struct Spot {
        const char* name;
        float x, y, z;
        int low, high;
    };
    // Pad-local (14, 10) is clear of the pad's label and octave texts.
    const Spot spots[] = {
        { "outside the base", 0.0f, -70.0f, 0.0f, 0, 0 },
        { "outside, right", 70.0f, 0.0f, 0.0f, 0, 0 },
        { "base rim below the plate", 0.0f, -55.0f, 0.0f, 100, 255 },
        { "base rim left of the plate", -55.0f, 0.0f, 0.0f, 100, 255 },
        { "plate between pads 0 and 1", -25.0f, -37.5f, 1.5f, 1, 70 },
        { "plate between pads 0 and 4", -37.5f, -25.0f, 1.5f, 1, 70 },
        { "pad 0", -33.5f, -37.5f, 3.0f, 100, 255 },
        { "pad 15", 41.5f, 37.5f, 3.0f, 100, 255 },
    };
    for (const Spot& s : spots) {
        const QColor c = apptest::pixelAt(frame, scenePixel(w, h, s.x, s.y, s.z));
        EXPECT_TRUE(apptest::isGrey(c, s.low, s.high))
            << s.name << " is " << c.red() << "," << c.green() << "," << c.blue();
    }
    // Pads and base are lit light grey; the plate between them is distinctly darker.
    const QColor pad0 = apptest::pixelAt(frame, scenePixel(w, h, -33.5f, -37.5f, 3.0f));
    const QColor plate = apptest::pixelAt(frame, scenePixel(w, h, -25.0f, -37.5f, 1.5f));
    EXPECT_GT(pad0.red(), plate.red() + 60);
}

TEST_F(GLWidgetTest, FirstObjectSwingsToTheDragAndBackAfterADoubleClick)
{
    GfxBoxObject first(1.0f, 1.0f, 1.0f);
    GfxBoxObject second(1.0f, 1.0f, 1.0f);
    _widget.addGfxObject(&first);
    _widget.addGfxObject(&second);
    _widget.setZRotation(90);
    drag(_widget, QPoint(100, 100), QPoint(100, 110), Qt::LeftButton);
    ASSERT_EQ(_widget.yRotation(), 40);

    float expected = 0.0f;
    for (int frame = 0; frame < 25; ++frame) {
        _widget.grabFramebuffer();
        expected = expected + (40.0f - expected) * 0.3f;
        ASSERT_FLOAT_EQ(_widget.yRotInterp().current, expected) << "frame " << frame;
        ASSERT_FLOAT_EQ(first.rotation()[1], expected) << "frame " << frame;
    }
    EXPECT_NEAR(first.rotation()[1], 40.0f, 0.01f);
    EXPECT_FLOAT_EQ(first.rotation()[0], 0.0f);
    EXPECT_FLOAT_EQ(first.rotation()[2], 90.0f);

    sendMouse(
        _widget, QEvent::MouseButtonDblClick, QPoint(100, 110), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(_widget.yRotation(), 0);
    EXPECT_EQ(_widget.zRotation(), 90);
    for (int frame = 0; frame < 25; ++frame) {
        _widget.grabFramebuffer();
        expected = expected * 0.7f;
        ASSERT_NEAR(_widget.yRotInterp().current, expected, 1e-4f) << "frame " << frame;
    }
    EXPECT_NEAR(first.rotation()[1], 0.0f, 0.01f);
    EXPECT_FLOAT_EQ(first.rotation()[2], 90.0f);
    // Only the first object turns.
    EXPECT_FLOAT_EQ(second.rotation()[0], 0.0f);
    EXPECT_FLOAT_EQ(second.rotation()[1], 0.0f);
    EXPECT_FLOAT_EQ(second.rotation()[2], 0.0f);
}

TEST_F(GLWidgetTest, SettingTheSameAngleTwiceRedrawsOnce)
{
    const auto settled = [&] {
        unsigned long before = _widget.frameCount();
        apptest::waitUntil([] { return false; }, 100);
        return _widget.frameCount() == before;
    };
    ASSERT_TRUE(apptest::waitUntil(settled, 3000));

    struct Step {
        const char* name;
        void (GLWidget::*set)(int);
        int angle;
        bool redraws;
    };
    const Step steps[] = {
        { "x to 30", &GLWidget::setXRotation, 30, true },
        { "x to 30 again", &GLWidget::setXRotation, 30, false },
        { "y to -20", &GLWidget::setYRotation, -20, true },
        { "y to -20 again", &GLWidget::setYRotation, -20, false },
        { "z to 725", &GLWidget::setZRotation, 725, true },
        { "z to 5, the same angle", &GLWidget::setZRotation, 5, false },
    };
    for (const Step& s : steps) {
        const unsigned long before = _widget.frameCount();
        (_widget.*s.set)(s.angle);
        if (s.redraws) {
            EXPECT_TRUE(apptest::waitUntil([&] { return _widget.frameCount() > before; }, 2000))
                << s.name;
            apptest::waitUntil([] { return false; }, 100);
            EXPECT_EQ(_widget.frameCount(), before + 1) << s.name;
        } else {
            apptest::waitUntil([] { return false; }, 150);
            EXPECT_EQ(_widget.frameCount(), before) << s.name;
        }
    }
}

namespace {

// The program's scene on a real, exposed view whose ticks the test gives by hand: tick() is the
// timer's animate(), and returns whether it drew a frame.
class GLWidgetTickTest : public GLWidgetTest {
protected:
    void SetUp() override
    {
        GLWidgetTest::SetUp();
        _widget.addGfxObject(&_grid);
        _label.translate(-55.0f, 65.0f, 0.0f);
        _label.updateText();
        _widget.addGfxObject(&_label);
    }

    bool tick()
    {
        const unsigned long before = _widget.frameCount();
        const bool wanted = _widget.needsFrame();
        _widget.animate();
        if (wanted) {
            EXPECT_TRUE(apptest::waitUntil([&] { return _widget.frameCount() > before; }, 5000));
        }
        return _widget.frameCount() > before;
    }

    // Ticks until one draws nothing; returns how many drew (bounded).
    int ticksUntilRest()
    {
        int drawn = 0;
        while (tick() && drawn < 500)
            ++drawn;
        return drawn;
    }

    PadControllerObject _grid;
    KeyStateLabel _label;
};

} // namespace

// Each change of the scene's look makes the next tick draw, and only one: a setter of the same
// value, or nothing at all, draws nothing.
TEST_F(GLWidgetTickTest, ATickDrawsOnceAfterEachChangeAndNeverAtRest)
{
    struct Case {
        const char* name;
        std::function<void()> change;
        bool draws;
    };
    PadTextObject& pad = _grid.pad(5);
    const Case cases[] = {
        { "nothing", [] {}, false },
        { "a pad's label", [&] { pad.labelText.setText("IV"); }, true },
        { "the same label", [&] { pad.labelText.setText("IV"); }, false },
        { "a pad's octave", [&] { pad.setOctave(3); }, true },
        { "the same octave", [&] { pad.setOctave(3); }, false },
        { "the key label's text",
            [&] {
                KeyState::INSTANCE()->key(2);
                _label.updateText();
            },
            true },
        { "the key label rewritten alike", [&] { _label.updateText(); }, false },
        { "the key label hidden", [&] { _label.visible(false); }, true },
        { "hidden again", [&] { _label.visible(false); }, false },
        { "shown", [&] { _label.visible(true); }, true },
        { "moved", [&] { _label.translate(-50.0f, 65.0f, 0.0f); }, true },
        { "a suggestion", [&] { pad.padObject.suggest(0.5f); }, true },
        { "the same suggestion kept", [] {}, false },
        { "a new base colour", [&] { pad.padObject.color(0, 0, 200, 255); }, true },
        { "a box resized", [&] { pad.padObject.depth(4.0f); }, true },
    };
    ticksUntilRest();
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(tick(), c.draws) << c.name;
        EXPECT_FALSE(tick()) << c.name << ": drawn once, then at rest";
    }
    KeyState::INSTANCE()->key(0);
}

// A hit asks for a frame at once, the pulse for one on every tick, the fade for one per step;
// then the frames stop, and the shown colour is exactly idle.
TEST_F(GLWidgetTickTest, HeldPadDrawsEveryTickAndItsFadeEnds)
{
    const QPoint pad0 = scenePixel(800, 600, -33.5f, -37.5f, 3.0f);
    ticksUntilRest();
    const QColor idle = _widget.grabFramebuffer().pixelColor(pad0);
    ticksUntilRest();
    _grid.pad(0).padObject.hit(1.0f);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(tick()) << "tick " << i << " while held";
    _grid.pad(0).padObject.idle();
    const float level = _grid.pad(0).padObject.level();
    const int steps = static_cast<int>(std::ceil(level * 10.0f - 0.01f));
    const int fade = ticksUntilRest();
    EXPECT_GE(fade, steps);
    EXPECT_LE(fade, steps + 1);
    EXPECT_EQ(_grid.pad(0).padObject.level(), 0.0f);
    EXPECT_EQ(_widget.grabFramebuffer().pixelColor(pad0), idle);
}

// A drag turns the grid over the following frames, and the frames stop once the turn has reached
// its target, exactly; the double-click's swing back ends the same way, at the rest angle.
TEST_F(GLWidgetTickTest, TurnsDrawUntilTheyReachTheirTarget)
{
    ticksUntilRest();
    drag(_widget, QPoint(100, 100), QPoint(100, 110), Qt::LeftButton);
    const int turning = ticksUntilRest();
    EXPECT_GT(turning, 20);
    EXPECT_LT(turning, 60);
    EXPECT_EQ(_grid.rotation()[1], 40.0f);
    sendMouse(
        _widget, QEvent::MouseButtonDblClick, QPoint(100, 110), Qt::LeftButton, Qt::LeftButton);
    const int back = ticksUntilRest();
    EXPECT_GT(back, 20);
    EXPECT_LT(back, 60);
    EXPECT_EQ(_grid.rotation()[1], 0.0f);
    EXPECT_EQ(_grid.rotation()[0], 0.0f);
}

// A frame after a change of look that moves nothing redraws only the changed objects' footprints,
// and shows exactly what the whole scene drawn again shows; a move draws the whole frame.
TEST_F(GLWidgetTickTest, PartialFramesShowWhatWholeFramesShow)
{
    for (int pad = 0; pad < 16; ++pad) {
        _grid.pad(pad).labelText.setText(pad % 2 ? "VIIdim7" : "ii");
        _grid.pad(pad).setOctave(static_cast<unsigned int>(pad % 9));
    }
    struct Case {
        const char* name;
        std::function<void()> change;
        bool partial;
    };
    const Case cases[] = {
        { "a suggestion", [&] { _grid.pad(5).padObject.suggest(1.0f); }, true },
        { "two suggestions far apart",
            [&] {
                _grid.pad(0).padObject.suggest(0.3f);
                _grid.pad(15).padObject.suggest(0.8f);
            },
            true },
        { "a label's colour", [&] { _grid.pad(3).labelText.color(255, 0, 0, 255); }, true },
        { "a label's text", [&] { _grid.pad(10).labelText.setText("V7"); }, false },
        { "a pad resized", [&] { _grid.pad(6).padObject.depth(6.0f); }, false },
        { "the grid turned", [&] { _widget.setYRotation(30); }, false },
        { "a suggestion on the turned grid", [&] { _grid.pad(9).padObject.suggest(0.5f); }, true },
    };
    for (const Case& c : cases) {
        ticksUntilRest();
        const QImage before = _widget.grabFramebuffer();
        const unsigned long partial = _widget.partialFrameCount();
        c.change();
        ASSERT_TRUE(tick()) << c.name;
        EXPECT_EQ(_widget.partialFrameCount() - partial, c.partial ? 1u : 0u) << c.name;
        ticksUntilRest();
        const QImage shown = _widget.grabFramebuffer();
        _widget.redrawWhole();
        const QImage whole = _widget.grabFramebuffer();
        EXPECT_NE(shown, before) << c.name << ": the change shows";
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                differing += shown.pixel(x, y) != whole.pixel(x, y);
        EXPECT_EQ(differing, 0) << c.name;
    }
}

// Culling the back faces of the texts and the opaque boxes leaves out only faces that cannot be
// seen: the program's scene, with chords on the pads and the key label, looks the same with and
// without it, straight on and turned both ways, from the side and from behind, but on the edges
// where a solid's visible face meets its hidden one: there a pixel the two faces share at one
// depth showed the hidden face, drawn after the visible one. A face culled that can be seen
// would differ inside it.
TEST_F(GLWidgetTickTest, CullingTheBackFacesChangesNoPixel)
{
    for (int pad = 0; pad < 16; ++pad) {
        _grid.pad(pad).labelText.setText(pad % 2 ? "VIIdim7" : "ii");
        _grid.pad(pad).setOctave(static_cast<unsigned int>(pad % 9));
    }
    _grid.pad(5).padObject.suggest(1.0f);
    struct Turn {
        int x, y;
    };
    const Turn turns[] = { { 0, 0 }, { 35, 0 }, { 0, -50 }, { -120, 70 }, { 180, 0 }, { 0, 160 } };
    for (const Turn& t : turns) {
        _widget.setXRotation(t.x);
        _widget.setYRotation(t.y);
        ticksUntilRest();
        ASSERT_TRUE(GfxObject::cullBackFaces());
        const QImage culled = _widget.grabFramebuffer();
        GfxObject::cullBackFaces(false);
        const QImage drawn = _widget.grabFramebuffer();
        GfxObject::cullBackFaces(true);
        // On an edge: a neighbour in the culled image differs from the pixel there by a step of
        // grey, or the pixel is the image's border.
        const auto onEdge = [&](int x, int y) {
            const int grey = qGray(culled.pixel(x, y));
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (!culled.valid(x + dx, y + dy))
                        return true;
                    if (std::abs(qGray(culled.pixel(x + dx, y + dy)) - grey) > 12)
                        return true;
                }
            return false;
        };
        int lit = 0;
        int differing = 0;
        int inside = 0;
        for (int y = 0; y < culled.height(); ++y)
            for (int x = 0; x < culled.width(); ++x) {
                lit += (drawn.pixel(x, y) & 0xffffff) != 0;
                if (culled.pixel(x, y) != drawn.pixel(x, y)) {
                    ++differing;
                    inside += !onEdge(x, y);
                }
            }
        EXPECT_GT(lit, 10000) << "turn " << t.x << "," << t.y;
        EXPECT_EQ(inside, 0) << "turn " << t.x << "," << t.y;
        EXPECT_LE(differing, lit / 100) << "turn " << t.x << "," << t.y;
    }
}
