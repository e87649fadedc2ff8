/*
 * Checks how counted chord changes become the look of a 7 by 7 grid of boxes. hitTriads feeds a
 * run of degrees into the PadStatistics the plot watches, and takeData() hands the resulting look
 * to the boxes, whose colour and depth the tests then read. The expected depths follow 10 * (count
 * + 1) / largest count, with a divisor of 1 when nothing is counted. Colour goes by a count's rank
 * within its column, and boxes without a count stay dark.
 */
#include "stat/gfx/PadStatBoxPlot.h"

#include "TestKeyState.h"
#include "TestTriads.h"
#include "key/KeyState.h"
#include "midi/MidiEvent.h"
#include "pad/midi/PadData.h"
#include "pad/midi/PadEvent.h"
#include "stat/PadStatistics.h"
#include "util/CommonUtil.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <utility>

namespace {

// The two ends of the colour scale: a box without counts has DARK, the highest rank in a column
// has WHITE.
const QColor DARK(16, 16, 16, 255);
const QColor WHITE(255, 255, 255, 255);

unsigned int boxOf(unsigned int from, unsigned int to)
{
    return 7 * to + from;
}

class PadStatBoxPlotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // KeyState is one instance shared by the whole program, so it is reset on both sides of a
        // test to keep one test's state out of the next.
        resetKeyState();
        KeyState::INSTANCE()->playMode(true);
    }
    void TearDown() override { resetKeyState(); }

    // Every box's colour and depth against the expectations given by (from, to); the rest
    // expected as given by rest.
    struct Look {
        QColor color;
        float depth;
    };
    // Goes over all 49 boxes, so a change that spills into a box the test did not name fails as
    // well.
    void expectBoxes(
        const std::map<std::pair<unsigned int, unsigned int>, Look>& special, Look rest)
    {
        for (unsigned int from = 0; from < 7; ++from)
            for (unsigned int to = 0; to < 7; ++to) {
                const auto it = special.find({ from, to });
                const Look want = it == special.end() ? rest : it->second;
                const GfxBoxObject& box = plot.box(boxOf(from, to));
                EXPECT_EQ(box.color(), want.color) << from << "->" << to;
                EXPECT_FLOAT_EQ(box.depth(), want.depth) << from << "->" << to;
            }
    }

    // Must stay declared before plot, which is built on it and keeps referring to it.
    PadStatistics statistics;
    PadStatBoxPlot plot { statistics };
};

} // namespace

TEST_F(PadStatBoxPlotTest, laysOutSevenBySevenDarkBoxesHalfAUnitApart)
{
    for (unsigned int k = 0; k < 49; ++k) {
        const GfxBoxObject& box = plot.box(k);
        // The inverse of boxOf(): box 21 gives from 0 and to 3, so it sits at x = 0 and y = 4.5 *
        // 3 = 13.5.
        const unsigned int from = k % 7, to = k / 7;
        EXPECT_EQ(box.width(), 4.0f);
        EXPECT_EQ(box.height(), 4.0f);
        EXPECT_EQ(box.depth(), 1.0f);
        EXPECT_EQ(box.position()[0], 4.5f * from) << k;
        EXPECT_EQ(box.position()[1], 4.5f * (6 - to)) << k;
        EXPECT_EQ(box.position()[2], 0.0f);
        EXPECT_EQ(box.color(), DARK);
    }
    // The first degree's row at the top, the first earlier degree's column at the left.
    EXPECT_GT(plot.box(boxOf(0, 0)).position()[1], plot.box(boxOf(0, 1)).position()[1]);
    EXPECT_LT(plot.box(boxOf(0, 0)).position()[0], plot.box(boxOf(1, 0)).position()[0]);
    EXPECT_TRUE(plot.isDepthEnabled());
    EXPECT_EQ(&plot.statistics(), &statistics);
    // Nothing computed before the first change.
    plot.takeData();
    EXPECT_EQ(plot.box(0).depth(), 1.0f);
}

// The degrees name the axes: I to VII centred under the columns (the earlier root, "from") and
// right-aligned beside the rows (the later root, "to"), in front of every box.
TEST_F(PadStatBoxPlotTest, degreesNameTheColumnsAndTheRows)
{
    for (unsigned int i = 0; i < 7; ++i) {
        const std::string degree = CommonUtil::numToRoman(i + 1, false);
        GfxFtStringObject& column = plot.columnLabel(i);
        GfxFtStringObject& row = plot.rowLabel(i);
        EXPECT_EQ(column.text(), degree);
        EXPECT_EQ(row.text(), degree);
        // A box is 4 wide, so its middle lies 2 to the right of its left edge.
        const float left = 4.5f * i, centre = column.position()[0] + column.width() / 2;
        EXPECT_NEAR(centre, left + 2.0f, 0.5f) << degree << " under its column";
        EXPECT_LT(column.position()[1] + column.height(), 0.0f) << degree << " below the boxes";
        const float bottom = 4.5f * (6 - i);
        EXPECT_GE(row.position()[1], bottom) << degree << " beside its row";
        EXPECT_LE(row.position()[1] + row.height(), bottom + 4.0f) << degree;
        EXPECT_LT(row.position()[0] + row.width(), 0.0f) << degree << " left of the boxes";
        // The largest count n gives a depth of 10 * (n + 1) / n, which peaks at 20 for n = 1, so a
        // label beyond 20 clears every box.
        EXPECT_GT(column.position()[2], 20.0f) << "behind the deepest box";
    }
    EXPECT_EQ(plot.fromCaption().text(), "from");
    EXPECT_EQ(plot.toCaption().text(), "to");
    EXPECT_LT(plot.fromCaption().position()[1], plot.columnLabel(0).position()[1]);
    EXPECT_GT(plot.toCaption().position()[1], plot.rowLabel(0).position()[1]);
}

TEST_F(PadStatBoxPlotTest, emptyStatisticsAreDarkAndTenDeep)
{
    // Resetting statistics that are already empty still makes the plot compute. Without it
    // takeData() would have nothing new and the boxes would keep their first depth of 1.
    statistics.reset();
    plot.takeData();
    expectBoxes({}, { DARK, 10.0f });
}

TEST_F(PadStatBoxPlotTest, oneTransitionWhitensItsBoxAndDoublesItsDepth)
{
    hitTriads(statistics, { 1, 4 });
    plot.takeData();
    expectBoxes({ { { 0, 3 }, { WHITE, 20.0f } } }, { DARK, 10.0f });
}

TEST_F(PadStatBoxPlotTest, depthFollowsTheLargestCountAndShadesRankWithinEachColumn)
{
    // I->IV and IV->I three times each, I->V and V->I once each.
    hitTriads(statistics, { 1, 4, 1, 4, 1, 4, 1, 5, 1 });
    plot.takeData();
    // Column I: V ranks 5 of 6, IV 6 of 6; column IV: only I; column V: only I.
    const QColor fiveSixths = CommonUtil::mixColors(DARK, WHITE, 5.0f / 6.0f);
    expectBoxes(
        {
            { { 0, 3 }, { WHITE, 4.0f / 3.0f * 10.0f } },
            { { 0, 4 }, { fiveSixths, 2.0f / 3.0f * 10.0f } },
            { { 3, 0 }, { WHITE, 4.0f / 3.0f * 10.0f } },
            { { 4, 0 }, { WHITE, 2.0f / 3.0f * 10.0f } },
        },
        { DARK, 10.0f / 3.0f });
}

TEST_F(PadStatBoxPlotTest, tiesInAColumnShadeTheEarlierDegreeDarker)
{
    // I->II and I->III once each: equal counts, different shades.
    hitTriads(statistics, { 1, 2, 1, 3 });
    plot.takeData();
    const QColor two = plot.box(boxOf(0, 1)).color();
    const QColor three = plot.box(boxOf(0, 2)).color();
    EXPECT_EQ(three, WHITE);
    EXPECT_EQ(two, CommonUtil::mixColors(DARK, WHITE, 5.0f / 6.0f));
    EXPECT_LT(two.red(), three.red());
    EXPECT_GT(two.red(), DARK.red());
    // Depth depends on the count alone, so the tie that splits the shades leaves the depths equal.
    EXPECT_FLOAT_EQ(plot.box(boxOf(0, 1)).depth(), plot.box(boxOf(0, 2)).depth());
}

TEST_F(PadStatBoxPlotTest, depthOffFlattensEveryBoxAndKeepsTheColours)
{
    hitTriads(statistics, { 1, 4, 1, 5, 1 });
    plot.takeData();
    // Copied before depth is switched off, because the boxes are changed in place.
    std::array<QColor, 49> colours;
    for (unsigned int k = 0; k < 49; ++k)
        colours[k] = plot.box(k).color();
    plot.enableDepth(false);
    EXPECT_FALSE(plot.isDepthEnabled());
    plot.takeData();
    for (unsigned int k = 0; k < 49; ++k) {
        EXPECT_EQ(plot.box(k).depth(), 1.0f) << k;
        EXPECT_EQ(plot.box(k).color(), colours[k]) << k;
    }
    // New counts keep it flat; turning depth back on extrudes them again.
    hitTriads(statistics, { 4 });
    plot.takeData();
    EXPECT_EQ(plot.box(boxOf(0, 3)).depth(), 1.0f);
    plot.enableDepth(true);
    plot.takeData();
    EXPECT_FLOAT_EQ(plot.box(boxOf(0, 3)).depth(), 3.0f / 2.0f * 10.0f);
}

TEST_F(PadStatBoxPlotTest, boxesChangeOnlyWhenTheFrameTakesTheNewLook)
{
    hitTriads(statistics, { 1, 4 });
    EXPECT_EQ(plot.box(boxOf(0, 3)).color(), DARK) << "written before a frame took it";
    plot.takeData();
    EXPECT_EQ(plot.box(boxOf(0, 3)).color(), WHITE);
    // A reset is held back like a new count: the box stays white until the next takeData().
    statistics.reset();
    EXPECT_EQ(plot.box(boxOf(0, 3)).color(), WHITE);
    plot.takeData();
    EXPECT_EQ(plot.box(boxOf(0, 3)).color(), DARK);
}

TEST_F(PadStatBoxPlotTest, translateKeepsTheBaseAndShowHideMoveTheSlideTarget)
{
    plot.translate(-95, -40, 0);
    EXPECT_EQ(plot.position()[0], -95.0f);
    EXPECT_EQ(plot.position()[1], -40.0f);
    plot.hide();
    // Hiding only sets where the plot slides to; visible() stays true, so drawing goes on during
    // the slide.
    EXPECT_EQ(plot.slide().target, -50.0f);
    EXPECT_TRUE(plot.visible()) << "stays drawn while it slides out";
    plot.show();
    EXPECT_EQ(plot.slide().target, 0.0f);
    EXPECT_TRUE(plot.visible());
}
