/*
 * Checks what a ChordItem shows after a sequence of select, idle and suggest calls. Named steps
 * are strung together in a table and run on a new item for each case, and the final look() is
 * compared in colour, emission and both flags. The table's expected colours are plain numbers,
 * while the last test takes its expected colours from CommonUtil::mixColors, so the two check the
 * mixing in different ways.
 */
#include "select/ChordItem.h"

#include "util/CommonUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const QColor GREY(160, 160, 160);
const QColor WHITE(255, 255, 255);
// A quarter of the suggestion green over grey and over white, channels truncated.
const QColor GREY_QUARTER(120, 151, 120);
// Worked through: 255 * 0.75 = 191.25 gives 191 for red and blue, and 255 * 0.75 + 127 * 0.25 =
// 223 for green.
const QColor WHITE_QUARTER(191, 223, 191);
const QColor GREEN(0, 127, 0);

struct Step {
    const char* name;
    std::function<void(ChordItem&)> apply;
};
const Step SELECT = { "select", [](ChordItem& i) { i.select(); } };
const Step IDLE = { "idle", [](ChordItem& i) { i.idle(); } };
const Step QUARTER = { "suggest(0.25)", [](ChordItem& i) { i.suggest(0.25f); } };
const Step FULL = { "suggest(1)", [](ChordItem& i) { i.suggest(1.0f); } };
const Step OFF = { "suggest(0)", [](ChordItem& i) { i.suggest(0.0f); } };
// A strength above 1 is expected to look like 1: the table wants plain GREEN for both.
const Step BEYOND = { "suggest(3)", [](ChordItem& i) { i.suggest(3.0f); } };

// The steps run in order on one item; the other fields are the look expected after the last step.
struct LookCase {
    std::vector<Step> steps;
    QColor color;
    float emission;
    bool selected;
    bool suggested;
};

// Names the failing case in messages, for example "new, select, suggest(0.25)".
std::string describe(const std::vector<Step>& steps)
{
    std::string text = "new";
    for (const Step& s : steps)
        text += std::string(", ") + s.name;
    return text;
}

} // namespace

TEST(ChordItemTest, newItemIsGreyAndNeitherSelectedNorSuggested)
{
    ChordItem item;
    const ChordItem::Look look = item.look();
    EXPECT_EQ(look.color, GREY);
    EXPECT_EQ(look.emission, 0.5f);
    EXPECT_FALSE(look.selected);
    EXPECT_FALSE(look.suggested);
    EXPECT_EQ(item.text(), "text");
}

// Every order of selecting, idling and suggesting: a suggestion holds its colour through select
// and idle, and suggest(0) restores the look that matches the selection at that moment.
TEST(ChordItemTest, looksFollowSelectionAndSuggestionInEveryOrder)
{
    // The colour is fixed when suggest() is called, mixed from the selection colour of that
    // moment: SELECT, QUARTER gives (191, 223, 191), but QUARTER, SELECT stays at (120, 151, 120)
    // until another suggest(). SELECT, FULL, QUARTER mixes from white again, not from the green on
    // show. Emission is 1.0 just for an item that is selected and not suggested.
    const LookCase cases[] = {
        { { SELECT }, WHITE, 1.0f, true, false },
        { { SELECT, IDLE }, GREY, 0.5f, false, false },
        { { QUARTER }, GREY_QUARTER, 0.5f, false, true },
        { { SELECT, QUARTER }, WHITE_QUARTER, 0.5f, true, true },
        { { FULL }, GREEN, 0.5f, false, true },
        { { BEYOND }, GREEN, 0.5f, false, true },
        { { QUARTER, SELECT }, GREY_QUARTER, 0.5f, true, true },
        { { SELECT, QUARTER, IDLE }, WHITE_QUARTER, 0.5f, false, true },
        { { QUARTER, OFF }, GREY, 0.5f, false, false },
        { { SELECT, QUARTER, OFF }, WHITE, 1.0f, true, false },
        { { QUARTER, SELECT, OFF }, WHITE, 1.0f, true, false },
        { { SELECT, QUARTER, IDLE, OFF }, GREY, 0.5f, false, false },
        { { QUARTER, SELECT, IDLE, SELECT, OFF }, WHITE, 1.0f, true, false },
        { { QUARTER, FULL }, GREEN, 0.5f, false, true },
        { { SELECT, FULL, QUARTER }, WHITE_QUARTER, 0.5f, true, true },
        { { QUARTER, SELECT, QUARTER }, WHITE_QUARTER, 0.5f, true, true },
        { { OFF }, GREY, 0.5f, false, false },
        { { SELECT, OFF }, WHITE, 1.0f, true, false },
        { { SELECT, OFF, OFF, IDLE }, GREY, 0.5f, false, false },
        { { QUARTER, OFF, SELECT }, WHITE, 1.0f, true, false },
    };
    for (const LookCase& c : cases) {
        ChordItem item;
        for (const Step& s : c.steps)
            s.apply(item);
        const ChordItem::Look look = item.look();
        const std::string name = describe(c.steps);
        EXPECT_EQ(look.color, c.color) << name << ": " << look.color.name().toStdString();
        EXPECT_EQ(look.emission, c.emission) << name;
        EXPECT_EQ(look.selected, c.selected) << name;
        EXPECT_EQ(look.suggested, c.suggested) << name;
    }
}

TEST(ChordItemTest, suggestionMixesTheSelectionColourWithGreen)
{
    for (float s : { 0.1f, 0.5f, 0.75f }) {
        ChordItem idle;
        idle.suggest(s);
        EXPECT_EQ(idle.look().color, CommonUtil::mixColors(GREY, GREEN, s)) << s;
        ChordItem selected;
        selected.select();
        selected.suggest(s);
        EXPECT_EQ(selected.look().color, CommonUtil::mixColors(WHITE, GREEN, s)) << s;
    }
}
