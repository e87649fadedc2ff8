#include "select/ChordSelector.h"

#include "ChordLibraryTable.h"
#include "SelectTestSupport.h"
#include "TestKeyState.h"
#include "music/Chord.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using selecttest::LIBRARY;
using selecttest::noteOffs;
using selecttest::noteOns;
using selecttest::RecordedEngine;

namespace {

class ChordSelectorTest : public testing::Test {
protected:
    ChordSelectorTest()
        : selector(recorder.engine(), recorder.tracker())
    {
        resetKeyState();
    }
    ~ChordSelectorTest() override { resetKeyState(); }

    std::string selectedLabel() { return selector.currentChord()->label(); }

    RecordedEngine recorder;
    ChordSelector selector;
};

} // namespace

TEST_F(ChordSelectorTest, libraryHoldsEveryColumnAndRow)
{
    ASSERT_EQ(selector.columnCount(), 7u);
    for (unsigned int c = 0; c < 7; ++c)
        EXPECT_EQ(selector.getColumn(c)->title(), selecttest::COLUMN_TITLES[c]);
    for (const selecttest::LibraryRow& row : LIBRARY) {
        ChordColumn& column = *selector.getColumn(row.column);
        const Chord& chord = column.chord(row.row);
        const std::string where = std::string(selecttest::COLUMN_TITLES[row.column]) + " row "
            + std::to_string(row.row);
        EXPECT_EQ(chord.scaleValues(), row.scaleValues) << where;
        EXPECT_EQ(chord.label(), row.label) << where;
        EXPECT_EQ(chord.octave(), row.octave) << where;
        EXPECT_EQ(column.item(row.row).text(), row.label) << where;
    }
}

TEST_F(ChordSelectorTest, startsOnTriadRowZeroInOctaveFour)
{
    EXPECT_EQ(selector.columnIndex(), 4u);
    EXPECT_EQ(selector.currentColumn(), selector.getColumn(4));
    EXPECT_EQ(selector.currentColumn()->selectedIndex(), 0u);
    EXPECT_EQ(selectedLabel(), "I");
    EXPECT_EQ(selector.octaveText().text(), "Octave: 4");
    for (unsigned int c = 0; c < 7; ++c) {
        EXPECT_EQ(selector.getColumn(c)->visible(), c == 4) << c;
        EXPECT_EQ(
            selector.marker(c).color(), c == 4 ? ChordItem::SELECT_COLOR : ChordItem::IDLE_COLOR)
            << c;
        EXPECT_EQ(selector.marker(c).position()[0], -10.0f + 3.0f * static_cast<float>(c)) << c;
        EXPECT_EQ(selector.marker(c).position()[1], 52.0f) << c;
    }
    EXPECT_EQ(selector.currentColumn()->item(0).look().color, ChordItem::SELECT_COLOR);
    selector.play();
    EXPECT_EQ(recorder.take(), noteOns({ 60, 64, 67 }));
    selector.stop();
    EXPECT_EQ(recorder.take(), noteOffs({ 60, 64, 67 }));
}

// Columns wrap both ways and keep the row; rows wrap inside the column.
TEST_F(ChordSelectorTest, browsingWrapsAndAColumnSwitchKeepsTheRow)
{
    struct Move {
        const char* name;
        std::function<void()> apply;
        unsigned int column;
        unsigned int row;
        const char* label;
    };
    const Move moves[] = {
        { "down", [&] { selector.next(); }, 4, 1, "ii" },
        { "down", [&] { selector.next(); }, 4, 2, "iii" },
        { "down", [&] { selector.next(); }, 4, 3, "IV" },
        { "right", [&] { selector.nextColumn(); }, 5, 3, "IV maj7" },
        { "right", [&] { selector.nextColumn(); }, 6, 3, "IV 4" },
        { "right past Fourth", [&] { selector.nextColumn(); }, 0, 3, "iv" },
        { "left past Note", [&] { selector.prevColumn(); }, 6, 3, "IV 4" },
        { "up", [&] { selector.prev(); }, 6, 2, "III 4" },
        { "select Thirds", [&] { selector.selectColumn(1); }, 1, 2, "iii3" },
        { "up", [&] { selector.prev(); }, 1, 1, "ii3" },
        { "up", [&] { selector.prev(); }, 1, 0, "i3" },
        { "up past row 0", [&] { selector.prev(); }, 1, 7, "i3" },
        { "left", [&] { selector.prevColumn(); }, 0, 7, "i" },
        { "down past row 7", [&] { selector.next(); }, 0, 0, "i" },
    };
    for (const Move& m : moves) {
        m.apply();
        EXPECT_EQ(selector.columnIndex(), m.column) << m.name;
        EXPECT_EQ(selector.currentColumn()->selectedIndex(), m.row) << m.name;
        EXPECT_EQ(selectedLabel(), m.label) << m.name;
        for (unsigned int c = 0; c < 7; ++c) {
            EXPECT_EQ(selector.getColumn(c)->visible(), c == m.column) << m.name;
            EXPECT_EQ(selector.marker(c).color() == ChordItem::SELECT_COLOR, c == m.column)
                << m.name;
        }
    }
}

TEST_F(ChordSelectorTest, columnSwitchEndsASoundingAudition)
{
    const std::function<void()> switches[] = { [&] { selector.nextColumn(); },
        [&] { selector.prevColumn(); }, [&] { selector.selectColumn(selector.columnIndex()); } };
    for (const auto& change : switches) {
        selector.play();
        const std::vector<selecttest::Bytes> on = recorder.take();
        ASSERT_FALSE(on.empty());
        ChordColumn* before = selector.currentColumn();
        change();
        std::vector<int> notes;
        for (const selecttest::Bytes& b : on)
            notes.push_back(b[1]);
        EXPECT_EQ(recorder.take(), noteOffs(notes));
        EXPECT_FALSE(before->playing());
        EXPECT_EQ(before->cursor().color(), ChordColumn::IDLE_COLOR);
        EXPECT_TRUE(recorder.sounding().empty());
    }
}

TEST_F(ChordSelectorTest, octaveStopsAtOneAndSeven)
{
    for (int i = 0; i < 5; ++i)
        selector.incOctave();
    EXPECT_EQ(selector.octave(), 7u);
    EXPECT_EQ(selector.octaveText().text(), "Octave: 7");
    for (unsigned int c = 0; c < 7; ++c) {
        EXPECT_EQ(selector.getColumn(c)->chord(0).octave(), 7) << c;
        EXPECT_EQ(selector.getColumn(c)->chord(7).octave(), 8) << c;
    }
    for (int i = 0; i < 9; ++i)
        selector.decOctave();
    EXPECT_EQ(selector.octave(), 1u);
    EXPECT_EQ(selector.octaveText().text(), "Octave: 1");
    for (unsigned int c = 0; c < 7; ++c) {
        EXPECT_EQ(selector.getColumn(c)->chord(6).octave(), 1) << c;
        EXPECT_EQ(selector.getColumn(c)->chord(7).octave(), 2) << c;
    }
    selector.incOctave();
    EXPECT_EQ(selector.octaveText().text(), "Octave: 2");
}

TEST_F(ChordSelectorTest, currentChordCopiesWithValuesOctaveAndLabel)
{
    selector.selectColumn(5);
    selector.next();
    Chord copy(*selector.currentChord());
    EXPECT_EQ(copy.scaleValues(), (std::vector<int> { 2, 4, 6, 8 }));
    EXPECT_EQ(copy.octave(), 4);
    EXPECT_EQ(copy.label(), "ii 7");
}

// An audition outlives hide(); only stop() or a row or column change ends it.
TEST_F(ChordSelectorTest, hidingLeavesAnAuditionToItsStop)
{
    selector.play();
    recorder.take();
    selector.hide();
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_TRUE(selector.currentColumn()->playing());
    EXPECT_TRUE(selector.visible());
    selector.stop();
    EXPECT_EQ(recorder.take(), noteOffs({ 60, 64, 67 }));
}

// The voicing keys act on the current item of the current column; every item keeps its own
// across row and column switches, and the chord copied to a pad carries it.
TEST_F(ChordSelectorTest, voicingsBelongToEachItemAndTravelWithTheChord)
{
    selector.nextVoicing();
    selector.nextVoicing();
    selector.next();
    selector.prevVoicing();
    selector.nextColumn();
    selector.nextVoicing();
    EXPECT_EQ(selector.currentChord()->voicing(), Voicing::INV1);
    EXPECT_EQ(selector.currentColumn()->item(1).text(), "ii 7 1st inv");
    selector.prevColumn();
    EXPECT_EQ(selector.currentChord()->voicing(), Voicing::OPEN);
    EXPECT_EQ(selector.currentColumn()->item(1).text(), "ii open");
    selector.prev();
    EXPECT_EQ(selector.currentChord()->voicing(), Voicing::INV2);
    EXPECT_EQ(selector.currentColumn()->item(0).text(), "I 2nd inv");
    Chord copy(*selector.currentChord());
    EXPECT_EQ(copy.voicing(), Voicing::INV2);
    EXPECT_EQ(copy.label(), "I");
    selector.play();
    EXPECT_EQ(recorder.take(), noteOns({ 67, 72, 76 }));
    selector.stop();
    EXPECT_TRUE(recorder.sounding().empty());
}

// The Triad and Seventh columns follow the mode: relabel() names each chord's quality as it
// sounds now; a chord copied to a pad carries the label of the moment.
TEST_F(ChordSelectorTest, relabelNamesTheQualitiesOfTheModeOfTheMoment)
{
    const auto labels = [&](unsigned int column) {
        std::vector<std::string> all;
        for (unsigned int row = 0; row < ChordColumn::ROWS; ++row)
            all.push_back(selector.getColumn(column)->item(row).text());
        return all;
    };
    using Labels = std::vector<std::string>;
    KeyState::INSTANCE()->key(9);
    KeyState::INSTANCE()->mode(MINOR_H);
    selector.relabel();
    // Harmonic minor's III takes the natural minor's seventh (the pads' rule): a major chord.
    EXPECT_EQ(labels(4), (Labels { "i", "ii\u00B0", "III", "iv", "V", "VI", "vii\u00B0", "i" }));
    EXPECT_EQ(labels(5)[4], "V 7");
    EXPECT_EQ(labels(5)[6], "vii \u00B07");
    EXPECT_EQ(labels(1)[1], "ii3") << "the other columns keep their labels";
    selector.selectColumn(4);
    selector.next();
    EXPECT_EQ(Chord(*selector.currentChord()).label(), "ii\u00B0");
    KeyState::INSTANCE()->mode(MAJOR);
    selector.relabel();
    EXPECT_EQ(labels(4)[1], "ii");
    resetKeyState();
}
