#include "select/ChordSelector.h"

#include "ChordLibraryTable.h"
#include "SelectTestSupport.h"
#include "TestKeyState.h"
#include "music/Chord.h"
#include "pad/midi/PadData.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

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

    // The chord's own label, without the voicing that the item's text adds: "I" for an item
    // showing "I 2nd inv".
    std::string selectedLabel() { return selector.currentChord()->label(); }

    RecordedEngine recorder;
    ChordSelector selector;
};

} // namespace

TEST_F(ChordSelectorTest, libraryHoldsEveryColumnAndRow)
{
    // Fatal on a wrong count, because the loops below index columns up to 6.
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
        // Markers stand 3 units apart from -10: marker 4 at x = 2, marker 6 at x = 8.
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
    // The third switch selects the column already shown, and it too must end the audition.
    const std::function<void()> switches[] = { [&] { selector.nextColumn(); },
        [&] { selector.prevColumn(); }, [&] { selector.selectColumn(selector.columnIndex()); } };
    for (const auto& change : switches) {
        selector.play();
        const std::vector<selecttest::Bytes> on = recorder.take();
        ASSERT_FALSE(on.empty());
        ChordColumn* before = selector.currentColumn();
        change();
        // The second byte of a note-on is the note number, so the expected note-offs follow from
        // what was sent, whatever chord the column holds.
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
    // From 4 the octave goes 5, 6, 7 and stays there for the last two calls; on the way down, six
    // of the nine calls reach 1 and three change nothing.
    for (int i = 0; i < 5; ++i)
        selector.incOctave();
    EXPECT_EQ(selector.octave(), 7u);
    EXPECT_EQ(selector.octaveText().text(), "Octave: 7");
    for (unsigned int c = 0; c < 7; ++c) {
        EXPECT_EQ(selector.getColumn(c)->chord(0).octave(), 7) << c;
        // Row 7 lies one octave above the selector's, so its chord reaches 8 when the limit is 7.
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
    // Empties the recorder, so that the next take() shows just what hide() sends.
    recorder.take();
    selector.hide();
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_TRUE(selector.currentColumn()->playing());
    // hide() alone leaves it visible; the slide moves with drawn frames, and none is drawn here.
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

// O steps the source mode from the current one through every other in cycling order and back to
// the current one; Shift+O the other way. The heading names the mode borrowed from.
TEST_F(ChordSelectorTest, theSourceModeStepsThroughEveryOtherModeAndBack)
{
    struct Case {
        ScaleModeName current;
        bool forward;
        std::vector<std::optional<ScaleModeName>> steps;
        std::vector<const char*> headings;
    };
    const Case cases[] = {
        { MAJOR, true,
            { MINOR, MINOR_H, LYDIAN, DORIAN, PHRYGIAN, MIXOLYDIAN, LOCRIAN, MINOR_M,
                std::nullopt },
            { "from Minor", "from Minor(H)", "from Lydian", "from Dorian", "from Phrygian",
                "from Mixolydian", "from Locrian", "from Minor(M)", "" } },
        { DORIAN, false,
            { LYDIAN, MINOR_H, MINOR, MAJOR, MINOR_M, LOCRIAN, MIXOLYDIAN, PHRYGIAN, std::nullopt },
            { "from Lydian", "from Minor(H)", "from Minor", "from Major", "from Minor(M)",
                "from Locrian", "from Mixolydian", "from Phrygian", "" } },
        { MINOR_M, true,
            { MAJOR, MINOR, MINOR_H, LYDIAN, DORIAN, PHRYGIAN, MIXOLYDIAN, LOCRIAN, std::nullopt },
            { "from Major", "from Minor", "from Minor(H)", "from Lydian", "from Dorian",
                "from Phrygian", "from Mixolydian", "from Locrian", "" } },
    };
    for (const Case& c : cases) {
        KeyState::INSTANCE()->mode(c.current);
        ASSERT_FALSE(selector.sourceMode());
        EXPECT_EQ(selector.shownMode(), c.current);
        EXPECT_EQ(selector.heading().text(), "");
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            c.forward ? selector.nextSourceMode() : selector.prevSourceMode();
            const std::string where
                = "mode " + std::to_string(c.current) + " step " + std::to_string(i);
            EXPECT_EQ(selector.sourceMode(), c.steps[i]) << where;
            EXPECT_EQ(selector.borrowedMode(), c.steps[i]) << where;
            EXPECT_EQ(selector.shownMode(), c.steps[i].value_or(c.current)) << where;
            EXPECT_EQ(selector.heading().text(), c.headings[i]) << where;
        }
    }
}

// While borrowing, the columns hold the source mode's chords: auditions sound them, and a pad
// takes them with their mode and the mode after the label. A held audition follows the source.
TEST_F(ChordSelectorTest, borrowedChordsSoundTheirModeAndReachPadsWithIt)
{
    selector.nextSourceMode();
    ASSERT_EQ(selector.borrowedMode(), MINOR);
    const struct {
        unsigned int column;
        unsigned int row;
        std::vector<int> notes;
        const char* label;
    } cases[] = {
        // C minor's VII (Bb D F), iv (F Ab C), III 7 (Eb G Bb D), ii5 (D Ab) and iii (Eb).
        { 4, 6, { 70, 74, 77 }, "VII (Minor)" },
        { 4, 3, { 65, 68, 72 }, "iv (Minor)" },
        { 5, 2, { 63, 67, 70, 74 }, "III maj7 (Minor)" },
        { 2, 1, { 62, 68 }, "ii5 (Minor)" },
        { 0, 2, { 63 }, "iii (Minor)" },
    };
    for (const auto& c : cases) {
        selector.selectColumn(c.column);
        selector.currentColumn()->selectChord(c.row);
        selector.play();
        EXPECT_EQ(recorder.take(), noteOns(c.notes)) << c.label;
        selector.stop();
        recorder.take();
        const Chord chord = selector.padChord(c.row);
        EXPECT_EQ(chord.label(), c.label);
        EXPECT_EQ(chord.mode(), MINOR) << c.label;
        EXPECT_EQ(chord.scaleValues(), selector.currentChord()->scaleValues()) << c.label;
        EXPECT_EQ(chord.octave(), 4) << c.label;
        EXPECT_EQ(PadData::voicedNotesOf(chord), c.notes) << c.label;
        // The selector's own chord keeps its label.
        EXPECT_EQ(selector.currentChord()->label() + " (Minor)", c.label);
    }

    // Row 7 and the octave go with the chord; so does its voicing.
    selector.selectColumn(4);
    selector.currentColumn()->selectChord(7);
    selector.nextVoicing();
    const Chord high = selector.padChord(7);
    EXPECT_EQ(high.octave(), 5);
    EXPECT_EQ(high.voicing(), Voicing::INV1);
    EXPECT_EQ(high.label(), "i (Minor)");
    EXPECT_EQ(PadData::voicedNotesOf(high), (std::vector<int> { 75, 79, 84 }));

    // Held on I while O and Shift+O step: the audition sounds each mode's I in turn.
    selector.currentColumn()->selectChord(0);
    selector.play();
    EXPECT_EQ(recorder.sounding(), (std::vector<int> { 60, 63, 67 }));
    selector.nextSourceMode();
    EXPECT_EQ(recorder.sounding(), (std::vector<int> { 60, 63, 67 })) << "Minor(H)";
    selector.nextSourceMode();
    EXPECT_EQ(recorder.sounding(), (std::vector<int> { 60, 64, 67 })) << "Lydian";
    for (int i = 0; i < 4; ++i)
        selector.nextSourceMode();
    EXPECT_EQ(selector.borrowedMode(), LOCRIAN);
    EXPECT_EQ(recorder.sounding(), (std::vector<int> { 60, 63, 66 })) << "Locrian";
    selector.prevSourceMode();
    selector.stop();
    EXPECT_TRUE(recorder.sounding().empty());

    // Back on the current mode: the chords follow it again and a pad takes them as they are.
    while (selector.sourceMode())
        selector.nextSourceMode();
    const Chord plain = selector.padChord(0);
    EXPECT_EQ(plain.label(), "I");
    EXPECT_FALSE(plain.mode());
    KeyState::INSTANCE()->mode(PHRYGIAN);
    EXPECT_EQ(PadData::voicedNotesOf(*selector.currentChord()), (std::vector<int> { 60, 63, 67 }));
}

// The source mode is kept across changes of the current mode; while they are the same, nothing is
// borrowed: a pad takes the chord without a mode of its own.
TEST_F(ChordSelectorTest, aSourceModeThatIsTheCurrentOneBorrowsNothing)
{
    selector.sourceMode(DORIAN);
    EXPECT_EQ(selector.borrowedMode(), DORIAN);
    KeyState::INSTANCE()->mode(DORIAN);
    EXPECT_EQ(selector.sourceMode(), DORIAN);
    EXPECT_FALSE(selector.borrowedMode());
    EXPECT_EQ(selector.shownMode(), DORIAN);
    Chord chord = selector.padChord(1);
    EXPECT_EQ(chord.label(), "ii");
    EXPECT_FALSE(chord.mode());
    // O steps on from the current mode.
    selector.nextSourceMode();
    EXPECT_EQ(selector.borrowedMode(), PHRYGIAN);
    EXPECT_EQ(selector.heading().text(), "from Phrygian");
    KeyState::INSTANCE()->mode(MAJOR);
    EXPECT_EQ(selector.borrowedMode(), PHRYGIAN);
    chord = selector.padChord(1);
    EXPECT_EQ(chord.label(), "II (Phrygian)");
    EXPECT_EQ(chord.mode(), PHRYGIAN);
    EXPECT_EQ(PadData::voicedNotesOf(chord), (std::vector<int> { 61, 65, 68 })) << "Db F Ab";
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
