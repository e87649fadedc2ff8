/*
 * Checks the stored state of boxes and extruded texts without drawing a pixel: start values,
 * setters that overwrite, the extents that are accepted or measured, and when changed() goes up.
 * The two tests of changed() share one path: a table row names a single change, a fresh object is
 * given known values, drawHidden() brings it to rest, the change is applied and the flag compared
 * with the row. The known values in the loop and the "same" rows of the table therefore have to be
 * edited together.
 */
#include "gfx/object/GfxBoxObject.h"
#include "gfx/object/GfxFtStringObject.h"

#include <FTGL/ftgl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

// Goes to GfxFtStringObject and also straight to FTGL, which opens it relative to the working
// directory, so the tests have to run where fonts/ can be found.
const char* const FONT = "fonts/FreeSans.ttf";

// Reads three floats in a row from the pointer. The comparison is exact, so a getter has to hand
// back the very value that was set.
void expectTriple(const float* actual, float x, float y, float z)
{
    EXPECT_EQ(actual[0], x);
    EXPECT_EQ(actual[1], y);
    EXPECT_EQ(actual[2], z);
}

void expectExtents(const GfxBoxObject& box, float w, float h, float d)
{
    EXPECT_EQ(box.width(), w);
    EXPECT_EQ(box.height(), h);
    EXPECT_EQ(box.depth(), d);
}

} // namespace

TEST(GfxObjectTest, defaults)
{
    // Zero extents are allowed here, through the constructor, although the setters refuse them.
    GfxBoxObject box(0, 0, 0);
    EXPECT_TRUE(box.visible());
    expectTriple(box.position(), 0, 0, 0);
    expectTriple(box.rotation(), 0, 0, 0);
    EXPECT_EQ(box.color(), QColor(255, 255, 255, 255));
    EXPECT_EQ(box.emission(), 0.0f);
    EXPECT_EQ(box.shininess(), 10.0f);
    EXPECT_EQ(box.specular(), 0.5f);
    expectExtents(box, 0, 0, 0);
}

TEST(GfxObjectTest, translateRotateAndColourReplaceRatherThanAccumulate)
{
    GfxBoxObject box(1, 1, 1);
    box.translate(1, 2, 3);
    // Summing would give 5, 7, 9 here; the second call has to win and leave 4, 5, 6.
    box.translate(4, 5, 6);
    expectTriple(box.position(), 4, 5, 6);
    box.rotate(10, 20, 30);
    box.rotate(-1, 0, 2);
    expectTriple(box.rotation(), -1, 0, 2);
    QColor red(255, 0, 0, 128);
    box.color(red);
    EXPECT_EQ(box.color(), red);
    // The overload with four numbers must replace all of the QColor set before it, alpha 128
    // included.
    box.color(1, 2, 3, 4);
    EXPECT_EQ(box.color(), QColor(1, 2, 3, 4));
}

TEST(GfxBoxObjectTest, settersTakePositiveExtents)
{
    GfxBoxObject box(0, 0, 0);
    box.width(2.5f);
    // Close to zero but above it: the limit is zero itself, with no smallest size beyond that.
    box.height(0.001f);
    box.depth(100);
    expectExtents(box, 2.5f, 0.001f, 100);
}

TEST(GfxBoxObjectDeathTest, settersStopOnExtentsNotAboveZero)
{
    // In this style the child process starts the test binary anew and runs this test up to the
    // dying statement, instead of going on from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Every ordered comparison with NaN is false, so d > 0 fails for it as it does for 0 and -1. A
    // check turned round to reject d <= 0 would let NaN through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GfxBoxObject box(1, 1, 1);
    EXPECT_DEATH(
        box.height(0), "gfx/object/GfxBoxObject.h.*void GfxBoxObject::height\\(float\\).*h > 0");
    EXPECT_DEATH(
        box.width(-1), "gfx/object/GfxBoxObject.h.*void GfxBoxObject::width\\(float\\).*w > 0");
    EXPECT_DEATH(
        box.depth(nan), "gfx/object/GfxBoxObject.h.*void GfxBoxObject::depth\\(float\\).*d > 0");
}

TEST(GfxFtStringObjectTest, startsWithTextSizeTenAndDepthOne)
{
    std::string text = "Key: C";
    GfxFtStringObject withText(text, FONT);
    GfxFtStringObject empty(FONT);
    EXPECT_EQ(withText.text(), "Key: C");
    EXPECT_EQ(withText.fontSize(), 10u);
    EXPECT_EQ(empty.text(), "");
    EXPECT_EQ(empty.width(), 0.0f);
    EXPECT_EQ(empty.height(), 0.0f);
    EXPECT_GT(withText.width(), 0.0f);
    EXPECT_EQ(withText.color(), QColor(255, 255, 255, 255));
}

// Whole units of the font's own bounding box, truncated toward zero; larger faces measure more.
TEST(GfxFtStringObjectTest, measuresWholeUnitsOfTheBoundingBox)
{
    struct Case {
        const char* text;
        unsigned int size;
    };
    const Case cases[] = { { "empty", 5 }, { "-", 4 }, { "4", 4 }, { "Mode: Minor(H)", 7 },
        { "VIIdim7", 10 }, { "g", 30 } };
    // One object serves all rows, so a size kept from the previous text or font size would show up
    // as a wrong measurement.
    GfxFtStringObject object(FONT);
    bool sawFraction = false;
    for (const Case& c : cases) {
        object.setText(c.text);
        object.setFontSize(c.size);
        FTExtrudeFont reference(FONT);
        // At 72 dots per inch a point is one pixel, so the size is also the pixel size of the
        // reference face.
        reference.FaceSize(c.size, 72);
        const FTBBox box = reference.BBox(c.text);
        const float w = box.Upper().Xf() - box.Lower().Xf();
        const float h = box.Upper().Yf() - box.Lower().Yf();
        EXPECT_EQ(object.width(), std::trunc(w)) << c.text;
        EXPECT_EQ(object.height(), std::trunc(h)) << c.text;
        // Truncation is only put to the test if some width has a fraction: 23.6 must measure 23.
        // Were all widths whole, the comparisons above would pass without it, hence the check
        // after the loop.
        sawFraction = sawFraction || w != std::trunc(w);

        const float small = object.width();
        object.setFontSize(c.size * 3);
        EXPECT_GT(object.width(), small) << c.text;
    }
    EXPECT_TRUE(sawFraction);
}

namespace {

// drawObject() of a hidden object clears changed() and makes no OpenGL call, so no context is
// needed to bring an object to rest here.
template <typename T> void drawHidden(T& object)
{
    // Hiding a visible object is itself a change, so it has to come before the draw that clears
    // the flag. The object stays hidden afterwards, which is why hiding it again raises nothing
    // and showing it does.
    object.visible(false);
    object.drawObject();
}

} // namespace

// A change of look raises changed(), the same value does not: a tick that finds no object changed
// draws nothing, so a setter that forgot the flag would leave the screen stale, and one that
// raised it for nothing would draw at rest.
TEST(GfxObjectTest, settersRaiseChangedOnlyWhenTheLookChanges)
{
    struct Case {
        const char* name;
        std::function<void(GfxBoxObject&)> change;
        bool raises;
    };
    // Several "new" rows alter a single component, such as z from 3 to 4 or alpha from 255 to 254,
    // so a setter that compares only some of its values is caught.
    const Case cases[] = {
        { "same position", [](GfxBoxObject& b) { b.translate(1, 2, 3); }, false },
        { "new position", [](GfxBoxObject& b) { b.translate(1, 2, 4); }, true },
        { "same rotation", [](GfxBoxObject& b) { b.rotate(4, 5, 6); }, false },
        { "new rotation", [](GfxBoxObject& b) { b.rotate(4, 5.5f, 6); }, true },
        { "same colour", [](GfxBoxObject& b) { b.color(10, 20, 30, 255); }, false },
        { "new colour",
            [](GfxBoxObject& b) {
                QColor c(10, 20, 31, 255);
                b.color(c);
            },
            true },
        { "new alpha", [](GfxBoxObject& b) { b.color(10, 20, 30, 254); }, true },
        { "still hidden", [](GfxBoxObject& b) { b.visible(false); }, false },
        { "shown", [](GfxBoxObject& b) { b.visible(true); }, true },
        { "same emission", [](GfxBoxObject& b) { b.emission(0.5f); }, false },
        { "new emission", [](GfxBoxObject& b) { b.emission(1.0f); }, true },
        { "same shininess", [](GfxBoxObject& b) { b.shininess(2.0f); }, false },
        { "new shininess", [](GfxBoxObject& b) { b.shininess(3.0f); }, true },
        { "same specular", [](GfxBoxObject& b) { b.specular(0.25f); }, false },
        { "new specular", [](GfxBoxObject& b) { b.specular(0.3f); }, true },
        { "same extents",
            [](GfxBoxObject& b) {
                // All three are set to what they were; if any one of them raised the flag, the row
                // would fail.
                b.width(7);
                b.height(8);
                b.depth(9);
            },
            false },
        { "new width", [](GfxBoxObject& b) { b.width(7.5f); }, true },
        { "new height", [](GfxBoxObject& b) { b.height(1); }, true },
        { "new depth", [](GfxBoxObject& b) { b.depth(1); }, true },
        { "marked", [](GfxBoxObject& b) { b.markChanged(); }, true },
    };
    for (const Case& c : cases) {
        GfxBoxObject box(7, 8, 9);
        EXPECT_TRUE(box.changed()) << "a new object has never been drawn";
        box.translate(1, 2, 3);
        box.rotate(4, 5, 6);
        box.color(10, 20, 30, 255);
        box.emission(0.5f);
        box.shininess(2.0f);
        box.specular(0.25f);
        drawHidden(box);
        // Stops the test here, because on an object not at rest the flag would be up whatever the
        // change did.
        ASSERT_FALSE(box.changed()) << c.name;
        c.change(box);
        EXPECT_EQ(box.changed(), c.raises) << c.name;
        // In the rows that raise nothing the source is at rest, so a copy that took over its flag
        // would fail here.
        EXPECT_TRUE(GfxBoxObject(box).changed()) << "a copy has never been drawn: " << c.name;
    }
}

TEST(GfxFtStringObjectTest, newTextSizeOrDepthRaisesChanged)
{
    struct Case {
        const char* name;
        std::function<void(GfxFtStringObject&)> change;
        bool raises;
    };
    const Case cases[] = {
        { "same text", [](GfxFtStringObject& t) { t.setText("Key: C"); }, false },
        { "same text as a string",
            [](GfxFtStringObject& t) {
                // This string has a buffer of its own, so the row passes only if texts are
                // compared by their characters and not by address.
                std::string s = "Key: C";
                t.setText(s);
            },
            false },
        { "new text", [](GfxFtStringObject& t) { t.setText("Key: D"); }, true },
        { "new text as a string",
            [](GfxFtStringObject& t) {
                std::string s = "Key: C#/Db";
                t.setText(s);
            },
            true },
        { "empty text", [](GfxFtStringObject& t) { t.setText(""); }, true },
        { "same size", [](GfxFtStringObject& t) { t.setFontSize(7); }, false },
        { "new size", [](GfxFtStringObject& t) { t.setFontSize(8); }, true },
        { "same depth", [](GfxFtStringObject& t) { t.setDepth(0.2f); }, false },
        { "new depth", [](GfxFtStringObject& t) { t.setDepth(1.0f); }, true },
    };
    for (const Case& c : cases) {
        // A new text per row keeps one change from leaking into the next. The text, size 7 and
        // depth 0.2 set below are what the "same" rows repeat.
        GfxFtStringObject text(FONT);
        text.setText("Key: C");
        text.setFontSize(7);
        text.setDepth(0.2f);
        drawHidden(text);
        ASSERT_FALSE(text.changed()) << c.name;
        c.change(text);
        EXPECT_EQ(text.changed(), c.raises) << c.name;
    }
}
