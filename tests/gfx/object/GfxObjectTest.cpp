#include "gfx/object/GfxBoxObject.h"
#include "gfx/object/GfxFtStringObject.h"

#include <FTGL/ftgl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

const char* const FONT = "fonts/FreeSans.ttf";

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
    box.translate(4, 5, 6);
    expectTriple(box.position(), 4, 5, 6);
    box.rotate(10, 20, 30);
    box.rotate(-1, 0, 2);
    expectTriple(box.rotation(), -1, 0, 2);
    QColor red(255, 0, 0, 128);
    box.color(red);
    EXPECT_EQ(box.color(), red);
    box.color(1, 2, 3, 4);
    EXPECT_EQ(box.color(), QColor(1, 2, 3, 4));
}

TEST(GfxBoxObjectTest, settersTakePositiveExtents)
{
    GfxBoxObject box(0, 0, 0);
    box.width(2.5f);
    box.height(0.001f);
    box.depth(100);
    expectExtents(box, 2.5f, 0.001f, 100);
}

TEST(GfxBoxObjectDeathTest, settersStopOnExtentsNotAboveZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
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
    GfxFtStringObject object(FONT);
    bool sawFraction = false;
    for (const Case& c : cases) {
        object.setText(c.text);
        object.setFontSize(c.size);
        FTExtrudeFont reference(FONT);
        reference.FaceSize(c.size, 72);
        const FTBBox box = reference.BBox(c.text);
        const float w = box.Upper().Xf() - box.Lower().Xf();
        const float h = box.Upper().Yf() - box.Lower().Yf();
        EXPECT_EQ(object.width(), std::trunc(w)) << c.text;
        EXPECT_EQ(object.height(), std::trunc(h)) << c.text;
        sawFraction = sawFraction || w != std::trunc(w);

        const float small = object.width();
        object.setFontSize(c.size * 3);
        EXPECT_GT(object.width(), small) << c.text;
    }
    EXPECT_TRUE(sawFraction);
}
