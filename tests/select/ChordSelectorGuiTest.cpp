// The chord selector drawn into a real OpenGL context and read back from the pixels: the shown
// column with its white selected row, grey rows, blue or red cursor and green suggestions, and
// the slide out and back in.
#include "select/ChordSelector.h"

#include "GlTest.h"
#include "SelectTestSupport.h"
#include "TestKeyState.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A point on the front of row r's box, right of its label, in scene units with the selector at
// x = 80.
struct Point {
    float x, y, z;
};
Point rowPoint(unsigned int r, float shift = 0)
{
    return { 87.0f + shift, ChordColumn::rowY(r) + 8.0f, 3.0f };
}
Point cursorPoint(unsigned int r)
{
    return { 90.5f, ChordColumn::rowY(r) + 5.0f, 3.0f };
}

bool white(const QColor& c)
{
    return c.red() > 230 && c.green() > 230 && c.blue() > 230;
}
bool grey(const QColor& c)
{
    return std::abs(c.red() - c.green()) <= 3 && std::abs(c.green() - c.blue()) <= 3 && c.red() > 60
        && c.red() < 225;
}
bool red(const QColor& c)
{
    return c.red() > 120 && c.red() > c.green() + 100 && c.green() == c.blue();
}
bool blue(const QColor& c)
{
    return c.blue() > 120 && c.blue() > c.red() + 100 && c.red() == c.green();
}
bool green(const QColor& c)
{
    return c.green() > c.red() + 40 && c.green() > c.blue() + 40;
}
std::string name(const QColor& c)
{
    return c.name().toStdString();
}

class ChordSelectorGuiTest : public GlTest {
protected:
    ChordSelectorGuiTest()
        : selector(recorder.engine(), recorder.tracker())
    {
        resetKeyState();
        selector.translate(80, 0, 0);
    }
    ~ChordSelectorGuiTest() override { resetKeyState(); }

    void frame()
    {
        scene().beginFrame();
        selector.drawObject();
    }
    QColor at(Point p) { return scene().pixelAt(p.x, p.y, p.z); }
    // Lit pixels anywhere in the frame.
    int litPixels()
    {
        const QImage image = scene().image();
        int lit = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                lit += image.pixelColor(x, y).lightness() > 20;
        return lit;
    }

    selecttest::RecordedEngine recorder;
    ChordSelector selector;
};

} // namespace

TEST_F(ChordSelectorGuiTest, currentColumnShowsItsSelectedRowAndCursor)
{
    frame();
    EXPECT_TRUE(white(at(rowPoint(0)))) << name(at(rowPoint(0)));
    for (unsigned int r = 1; r < 8; ++r)
        EXPECT_TRUE(grey(at(rowPoint(r)))) << "row " << r << ": " << name(at(rowPoint(r)));
    EXPECT_TRUE(blue(at(cursorPoint(0)))) << name(at(cursorPoint(0)));
    EXPECT_TRUE(white(at({ 83, 52.5f, 1 }))) << "the fifth marker";
    EXPECT_TRUE(grey(at({ 80, 52.5f, 1 }))) << "the fourth marker";
    EXPECT_EQ(at({ 80, 70, 0 }), QColor(0, 0, 0)) << "above the title";

    selector.next();
    selector.next();
    selector.play();
    frame();
    EXPECT_TRUE(white(at(rowPoint(2)))) << name(at(rowPoint(2)));
    EXPECT_TRUE(grey(at(rowPoint(0)))) << name(at(rowPoint(0)));
    EXPECT_TRUE(red(at(cursorPoint(2)))) << name(at(cursorPoint(2)));
    EXPECT_EQ(at(cursorPoint(0)), QColor(0, 0, 0)) << "the cursor left row 0";

    selector.stop();
    frame();
    EXPECT_TRUE(blue(at(cursorPoint(2)))) << name(at(cursorPoint(2)));
}

// A suggestion (the suggestor lights items when the GUI drains the pad events) shows on the next
// frame, and its end restores the look of the selection.
TEST_F(ChordSelectorGuiTest, suggestionShowsOnTheNextFrame)
{
    ChordColumn& column = *selector.currentColumn();
    column.item(0).suggest(1.0f);
    column.item(5).suggest(1.0f);
    frame();
    EXPECT_TRUE(green(at(rowPoint(0)))) << name(at(rowPoint(0)));
    EXPECT_TRUE(green(at(rowPoint(5)))) << name(at(rowPoint(5)));
    EXPECT_TRUE(grey(at(rowPoint(4)))) << name(at(rowPoint(4)));

    column.item(0).suggest(0.0f);
    column.item(5).suggest(0.0f);
    frame();
    EXPECT_TRUE(white(at(rowPoint(0)))) << name(at(rowPoint(0)));
    EXPECT_TRUE(grey(at(rowPoint(5)))) << name(at(rowPoint(5)));
}

// hide(): the selector moves right frame by frame, stays drawn until within one unit of its
// hidden place, then draws nothing at all. show() brings it back to where it stood.
TEST_F(ChordSelectorGuiTest, slidesOutThenStopsBeingDrawnAndSlidesBackIn)
{
    frame();
    const int shownPixels = litPixels();
    ASSERT_GT(shownPixels, 1000);

    selector.hide();
    float lastX = selector.position()[0];
    int frames = 0;
    while (selector.visible() && frames < 100) {
        frame();
        ++frames;
        EXPECT_GT(selector.position()[0], lastX) << "frame " << frames;
        lastX = selector.position()[0];
    }
    EXPECT_FALSE(selector.visible());
    EXPECT_GE(frames, 5) << "the slide takes a few frames";
    EXPECT_LE(frames, 20);
    EXPECT_GT(lastX, 129.0f);
    frame();
    EXPECT_EQ(litPixels(), 0) << "a hidden selector draws nothing";

    selector.show();
    frames = 0;
    while (selector.sliding() && frames < 200) {
        frame();
        ++frames;
    }
    EXPECT_FALSE(selector.sliding());
    EXPECT_EQ(selector.position()[0], 80.0f);
    frame();
    EXPECT_EQ(litPixels(), shownPixels);
    EXPECT_TRUE(white(at(rowPoint(0)))) << name(at(rowPoint(0)));
}

TEST_F(ChordSelectorGuiTest, showBeforeTheSlideEndsKeepsItDrawnAndSlidesItBack)
{
    selector.hide();
    frame();
    // A frame draws where the one before it moved the selector (here 15 units right: the view
    // ends 26 units right of the column).
    const float outX = selector.position()[0];
    EXPECT_EQ(outX, 95.0f);
    frame();
    EXPECT_TRUE(white(at(rowPoint(0, outX - 80.0f)))) << "row 0 moved with the selector";
    EXPECT_EQ(at(rowPoint(0, -12.0f)), QColor(0, 0, 0)) << "and left its place";
    selector.show();
    float lastX = selector.position()[0];
    int frames = 0;
    while (selector.sliding() && frames < 200) {
        frame();
        EXPECT_TRUE(selector.visible()) << "frame " << frames;
        EXPECT_LT(selector.position()[0], lastX) << "frame " << frames;
        lastX = selector.position()[0];
        ++frames;
    }
    EXPECT_EQ(selector.position()[0], 80.0f);
    EXPECT_TRUE(white(at(rowPoint(0))));
}
