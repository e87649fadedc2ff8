#include "stat/gfx/PadStatBoxPlot.h"

#include "TestKeyState.h"
#include "TestTriads.h"
#include "key/KeyState.h"
#include "midi/MidiEvent.h"
#include "pad/midi/PadData.h"
#include "pad/midi/PadEvent.h"
#include "stat/PadStatistics.h"

#include "GlTest.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// The plot where start-up puts it, drawn into a real OpenGL scene and read back.
class PadStatBoxPlotGuiTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        resetKeyState();
        KeyState::INSTANCE()->playMode(true);
        plot.translate(-95, -40, 0);
    }
    void TearDown() override
    {
        resetKeyState();
        GlTest::TearDown();
    }

    void frame()
    {
        scene().beginFrame();
        plot.drawObject();
    }

    // The centre of a box's front face at the plot's resting place.
    QColor boxPixel(unsigned int from, unsigned int to)
    {
        const GfxBoxObject& box = plot.box(7 * to + from);
        return scene().pixelAt(
            -95 + box.position()[0] + 2, -40 + box.position()[1] + 2, box.depth());
    }

    // Lit pixels in the plot's resting area.
    int litInPlace()
    {
        const QImage image = scene().image();
        const QPoint a = scene().toPixel(-96, -8, 0), b = scene().toPixel(-62, -41, 0);
        int lit = 0;
        for (int y = a.y(); y <= b.y(); ++y)
            for (int x = a.x(); x <= b.x(); ++x)
                lit += (image.pixel(x, y) & 0xffffff) != 0;
        return lit;
    }

    PadStatistics statistics;
    PadStatBoxPlot plot { statistics };
};

} // namespace

TEST_F(PadStatBoxPlotGuiTest, countedTransitionShowsWhiteAmongDarkBoxes)
{
    hitTriads(statistics, { 1, 4, 1, 4, 1, 5 });
    frame();
    const QColor iv = boxPixel(0, 3), v = boxPixel(0, 4), empty = boxPixel(2, 2);
    EXPECT_GT(iv.lightness(), 150) << iv.name().toStdString();
    EXPECT_GT(iv.lightness(), v.lightness() + 10) << "IV followed I more often than V did";
    EXPECT_GT(v.lightness(), empty.lightness() + 60) << v.name().toStdString();
    EXPECT_LT(empty.lightness(), 60) << empty.name().toStdString();
    EXPECT_GT(litInPlace(), 1000) << "the dark boxes are drawn too";
}

TEST_F(PadStatBoxPlotGuiTest, hiddenPlotSlidesLeftAndStopsBeingDrawn)
{
    hitTriads(statistics, { 1, 4 });
    frame();
    const QColor white = boxPixel(0, 3);
    EXPECT_GT(white.lightness(), 150);
    plot.hide();
    int frames = 0;
    while (plot.visible() && frames < 40) {
        frame();
        ++frames;
    }
    EXPECT_FALSE(plot.visible());
    EXPECT_GE(frames, 5) << "it slides, it does not jump";
    EXPECT_LE(frames, 15);
    frame();
    EXPECT_EQ(litInPlace(), 0);
    const QImage out = scene().image();
    int lit = 0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            lit += (out.pixel(x, y) & 0xffffff) != 0;
    EXPECT_EQ(lit, 0) << "nothing drawn once out";

    // Back in play mode it slides in from where it stopped.
    plot.show();
    frame();
    EXPECT_LT(plot.position()[0], -95.0f - 30.0f);
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_NEAR(plot.position()[0], -95.0f, 0.1f);
    EXPECT_EQ(boxPixel(0, 3), white);
}

// The scene draws on a tick only when something changed: the plot asks for a frame on a new
// count (from whatever thread counted it) and while it slides, and for nothing at rest.
TEST_F(PadStatBoxPlotGuiTest, asksForFramesOnlyForNewCountsAndWhileSliding)
{
    frame();
    frame();
    EXPECT_FALSE(plot.changed()) << "at rest";
    hitTriads(statistics, { 1, 4 });
    EXPECT_TRUE(plot.changed());
    // The new look reaches the boxes in the frame, which raises the flag once more.
    int frames = 0;
    while (plot.changed() && frames < 10) {
        frame();
        ++frames;
    }
    EXPECT_LE(frames, 2);
    EXPECT_GT(boxPixel(0, 3).lightness(), 150);

    plot.hide();
    EXPECT_TRUE(plot.changed());
    frames = 0;
    while (plot.changed() && frames < 100) {
        frame();
        ++frames;
    }
    EXPECT_FALSE(plot.visible());
    EXPECT_LE(frames, 16);

    plot.show();
    frames = 0;
    while (plot.changed() && frames < 100) {
        frame();
        ++frames;
    }
    EXPECT_LT(frames, 60) << "the slide in comes to an end";
    EXPECT_EQ(plot.position()[0], -95.0f);
    EXPECT_GT(boxPixel(0, 3).lightness(), 150);
}
