/*
 * Drives a ChordColumn, eight rows of chords built from one shape, and checks its layout, its
 * selection and the notes it sends when the selected row is auditioned. A RecordedEngine supplies
 * the engine and the note tracker, and take() yields the messages sent since the previous take, so
 * the tests compare exact note-on and note-off sequences after each action. Filling the column and
 * selecting a row come before play(). Key and mode come from the shared KeyState, which the
 * fixture resets around each test.
 */
#include "select/ChordColumn.h"

#include "SelectTestSupport.h"
#include "TestChords.h"
#include "TestKeyState.h"
#include "key/KeyState.h"
#include "music/Voicings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using selecttest::Bytes;
using selecttest::noteOffs;
using selecttest::noteOns;
using selecttest::RecordedEngine;

namespace {

class ChordColumnTest : public testing::Test {
protected:
    ChordColumnTest()
        : column(recorder.engine(), recorder.tracker())
    {
        resetKeyState();
    }
    ~ChordColumnTest() override { resetKeyState(); }

    // The column filled as the selector fills it, from the given shape at octave 4.
    void fill(std::initializer_list<unsigned int> base)
    {
        // Rows are then read as degrees in the current key: with {1, 3, 5}, row 0 is 1 3 5 and row
        // 2 is 3 5 7.
        Chord shape = chordOf(base);
        column.setChords(shape);
        column.setOctave(4);
        for (unsigned int r = 0; r < 8; ++r) {
            // A different label in each row makes a label that lands in the wrong row show up.
            std::string label = "row" + std::to_string(r);
            column.setChordLabel(r, label);
        }
    }

    // The recorder must be declared before the column: the column is built from its engine and
    // tracker, and members are destroyed in reverse, so a column that ends its audition while
    // being destroyed still has them to send through.
    RecordedEngine recorder;
    ChordColumn column;
};

} // namespace

TEST_F(ChordColumnTest, partsStandWhereTheLayoutPutsThem)
{
    // Rows are 13 units apart from 40.5 downwards, so row 7 is at 40.5 - 7 * 13 = -50.5. All these
    // values are exact in binary floating point, which is why plain equality works.
    const float rows[8] = { 40.5f, 27.5f, 14.5f, 1.5f, -11.5f, -24.5f, -37.5f, -50.5f };
    for (unsigned int i = 0; i < 8; ++i) {
        EXPECT_EQ(ChordColumn::rowY(i), rows[i]) << i;
        EXPECT_EQ(column.item(i).position()[0], -10.0f) << i;
        EXPECT_EQ(column.item(i).position()[1], rows[i]) << i;
    }
    // Nothing has been selected yet, so this is the starting state: the cursor stands at row 0 in
    // its idle colour.
    const GfxBoxObject& cursor = column.cursor();
    EXPECT_EQ(cursor.width(), 1.0f);
    EXPECT_EQ(cursor.height(), 10.0f);
    EXPECT_EQ(cursor.depth(), 3.0f);
    EXPECT_EQ(cursor.position()[0], 10.0f);
    EXPECT_EQ(cursor.position()[1], 40.5f);
    EXPECT_EQ(cursor.color(), ChordColumn::IDLE_COLOR);
}

TEST_F(ChordColumnTest, shapeMovesUpOneDegreeARowAndTheLastRowRepeatsTheFirstAnOctaveUp)
{
    fill({ 1, 3, 5 });
    // Degrees run on past 7 instead of wrapping, so row 3 is 4 6 8. Row 7 goes back to the degrees
    // of row 0 and gets its height from the octave, 5 instead of 4.
    const std::vector<int> expected[8] = { { 1, 3, 5 }, { 2, 4, 6 }, { 3, 5, 7 }, { 4, 6, 8 },
        { 5, 7, 9 }, { 6, 8, 10 }, { 7, 9, 11 }, { 1, 3, 5 } };
    for (unsigned int r = 0; r < 8; ++r) {
        EXPECT_EQ(column.chord(r).scaleValues(), expected[r]) << r;
        EXPECT_EQ(column.chord(r).octave(), r < 7 ? 4 : 5) << r;
        EXPECT_EQ(column.chord(r).label(), "row" + std::to_string(r));
        EXPECT_EQ(column.item(r).text(), column.chord(r).label());
    }
    // A new octave applies to the whole column and row 7 keeps its one-octave lead.
    column.setOctave(6);
    for (unsigned int r = 0; r < 8; ++r)
        EXPECT_EQ(column.chord(r).octave(), r < 7 ? 6 : 7) << r;
}

TEST_F(ChordColumnTest, rowsWrapAndTheCursorFollows)
{
    fill({ 1 });
    column.selectChord(0);
    struct Move {
        const char* name;
        std::function<void()> apply;
        unsigned int row;
    };
    // The moves build on each other: each starts from the row the one before it left, so the order
    // of the entries matters.
    const Move moves[] = {
        { "prev from 0", [&] { column.prev(); }, 7 },
        { "next from 7", [&] { column.next(); }, 0 },
        { "next from 0", [&] { column.next(); }, 1 },
        { "select 6", [&] { column.selectChord(6); }, 6 },
        { "next from 6", [&] { column.next(); }, 7 },
        { "prev from 7", [&] { column.prev(); }, 6 },
    };
    for (const Move& m : moves) {
        m.apply();
        EXPECT_EQ(column.selectedIndex(), m.row) << m.name;
        EXPECT_EQ(column.cursor().position()[1], ChordColumn::rowY(m.row)) << m.name;
        // Looking at every row, not just the new one, also catches an old row that stays
        // highlighted.
        for (unsigned int r = 0; r < 8; ++r)
            EXPECT_EQ(column.item(r).look().selected, r == m.row) << m.name << ", row " << r;
    }
}

// What an audition sends and what it leaves sounding, whatever happens between play and stop.
TEST_F(ChordColumnTest, auditionTurnsOffExactlyWhatItSent)
{
    // The between step runs while the audition sounds, and sentBetween is what that step alone may
    // send.
    struct Case {
        const char* name;
        std::function<void()> between;
        std::vector<Bytes> sentBetween;
    };
    const std::vector<int> ceg = { 60, 64, 67 };
    const Case cases[] = {
        { "nothing", [] {}, {} },
        { "key change", [] { KeyState::INSTANCE()->key(5); }, {} },
        { "mode change", [] { KeyState::INSTANCE()->mode(MINOR); }, {} },
        { "octave change", [&] { column.setOctave(2); }, {} },
        { "second play", [&] { column.play(); },
            [&] {
                // Playing again first ends the running audition, so six messages are expected:
                // offs for 60, 64 and 67, then ons for the same three.
                std::vector<Bytes> b = noteOffs(ceg);
                for (const Bytes& on : noteOns(ceg))
                    b.push_back(on);
                return b;
            }() },
    };
    fill({ 1, 3, 5 });
    column.selectChord(0);
    for (const Case& c : cases) {
        // The case before may have left another key, mode or octave, and each case has to start
        // from 60 64 67.
        resetKeyState();
        column.setOctave(4);
        column.play();
        EXPECT_EQ(recorder.take(), noteOns(ceg)) << c.name;
        EXPECT_TRUE(column.playing());
        EXPECT_EQ(column.cursor().color(), ChordColumn::PLAY_COLOR) << c.name;
        c.between();
        EXPECT_EQ(recorder.take(), c.sentBetween) << c.name;
        column.stop();
        // The offs must match what was sent, not what the chord would give now: after the change
        // to key 5 a recomputed chord would be 65 69 72, and 60 64 67 would hang.
        EXPECT_EQ(recorder.take(), noteOffs(ceg)) << c.name;
        EXPECT_TRUE(recorder.sounding().empty()) << c.name;
        EXPECT_FALSE(column.playing());
        EXPECT_EQ(column.cursor().color(), ChordColumn::IDLE_COLOR) << c.name;
        column.stop();
        EXPECT_TRUE(recorder.take().empty()) << c.name << ": a second stop";
    }
}

TEST_F(ChordColumnTest, stopWithoutPlaySendsNothingAndSelectingEndsTheAudition)
{
    fill({ 1, 5 });
    // Row 3 turns degrees 1 and 5 into 4 and 8, which in C major at octave 4 are 65 and 72.
    column.selectChord(3);
    column.stop();
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(column.cursor().color(), ChordColumn::IDLE_COLOR);

    column.play();
    EXPECT_EQ(recorder.take(), noteOns({ 65, 72 }));
    // Selecting the row that is already selected still ends the audition, while the selection
    // itself stays.
    column.selectChord(3);
    EXPECT_EQ(recorder.take(), noteOffs({ 65, 72 }));
    EXPECT_EQ(column.selectedIndex(), 3u);
    EXPECT_TRUE(column.item(3).look().selected);
    EXPECT_EQ(column.item(3).look().color, ChordItem::SELECT_COLOR);
    EXPECT_EQ(column.cursor().position()[1], ChordColumn::rowY(3));
    EXPECT_EQ(column.cursor().color(), ChordColumn::IDLE_COLOR);

    column.play();
    // Drops the note-ons so that the next take holds just what next() sends.
    recorder.take();
    column.next();
    EXPECT_EQ(recorder.take(), noteOffs({ 65, 72 }));
    EXPECT_FALSE(column.playing());
}

// The third degree's chord in harmonic minor takes the natural minor's seventh; other rows and
// other modes sound as scaleToNote gives. Row 7 sits exactly an octave above row 0.
TEST_F(ChordColumnTest, auditionNotesFollowKeyModeAndRow)
{
    struct Case {
        std::initializer_list<unsigned int> shape;
        int key;
        ScaleModeName mode;
        unsigned int row;
        std::vector<int> notes;
    };
    // The shape {1, 5} on row 2 is degrees 3 and 7: in C harmonic minor 71 becomes 70. On row 6 it
    // is 7 and 11, rooted on the seventh, so 71 stays. In the last case 60 + 11 + 12 = 83.
    const Case cases[] = {
        { { 1, 5 }, 0, MINOR_H, 2, { 63, 70 } },
        { { 1, 5 }, 0, MINOR, 2, { 63, 70 } },
        { { 1, 5 }, 0, MAJOR, 2, { 64, 71 } },
        { { 1, 5 }, 0, MINOR_H, 4, { 67, 74 } },
        { { 1, 5 }, 0, MINOR_H, 6, { 71, 77 } },
        { { 1, 3, 5 }, 0, MINOR_H, 2, { 63, 67, 70 } },
        { { 1, 3, 5 }, 0, MINOR_H, 4, { 67, 71, 74 } },
        { { 1, 3, 5 }, 2, LYDIAN, 0, { 62, 66, 69 } },
        { { 1, 3, 5 }, 2, LYDIAN, 7, { 74, 78, 81 } },
        { { 1 }, 11, MAJOR, 7, { 83 } },
    };
    for (const Case& c : cases) {
        ChordColumn fresh(recorder.engine(), recorder.tracker());
        Chord shape = chordOf(c.shape);
        fresh.setChords(shape);
        fresh.setOctave(4);
        // The key is set after the chords and the octave, so the expected notes come out only if
        // they follow the key in force later, not the one at filling time.
        KeyState::INSTANCE()->key(c.key);
        KeyState::INSTANCE()->mode(c.mode);
        fresh.selectChord(c.row);
        fresh.play();
        EXPECT_EQ(recorder.take(), noteOns(c.notes))
            << "key " << c.key << " mode " << c.mode << " row " << c.row;
        fresh.stop();
        EXPECT_EQ(recorder.take(), noteOffs(c.notes));
    }
}

// Octave 7 puts row 7 in octave 8: in B, notes above 127 fold down by octaves.
TEST_F(ChordColumnTest, notesAbove127FoldDownByOctaves)
{
    fill({ 1, 3, 5, 7 });
    column.setOctave(7);
    KeyState::INSTANCE()->key(11);
    column.selectChord(7);
    column.play();
    // Octave 8 starts at 108, so B is 119 and the chord would be 119 123 126 130. Only 130 is too
    // high and drops to 118; it keeps its place at the end, so the notes are not in ascending
    // order.
    EXPECT_EQ(recorder.take(), noteOns({ 119, 123, 126, 118 }));
    column.stop();
    EXPECT_EQ(recorder.take(), noteOffs({ 119, 123, 126, 118 }));
}

TEST_F(ChordColumnTest, destroyingAColumnEndsItsAudition)
{
    {
        // The inner scope ends while the chord still sounds, leaving the destructor to turn it
        // off. No octave is set, and the notes show that a column starts at octave 4.
        ChordColumn other(recorder.engine(), recorder.tracker());
        Chord shape = chordOf({ 1, 3 });
        other.setChords(shape);
        other.selectChord(0);
        other.play();
        EXPECT_EQ(recorder.take(), noteOns({ 60, 64 }));
    }
    EXPECT_EQ(recorder.take(), noteOffs({ 60, 64 }));
}

// A pad holding C E G and an audition of C E G / E G B share the account of sounding notes: each
// release turns off only the notes the other does not hold, in either order.
TEST_F(ChordColumnTest, auditionAndAHeldPadNeverCutEachOther)
{
    fill({ 1, 3, 5 });
    // The pad needs a source of its own, since the tracker keeps held notes apart by source.
    const unsigned int pad = recorder.tracker().addSource();
    struct Case {
        unsigned int row;
        bool padReleasedFirst;
        std::vector<int> auditionOns, firstOffs, lastOffs;
    };
    // Row 2 is 64 67 71, so beside the pad's 60 64 67 just 71 is new. If the audition ends first,
    // 71 goes off; if the pad does, 60 goes off and 64 67 71 wait for the audition's stop. On row
    // 0 all notes are shared, so nothing is sent until the last release.
    const Case cases[] = {
        { 0, false, {}, {}, { 60, 64, 67 } },
        { 0, true, {}, {}, { 60, 64, 67 } },
        { 2, false, { 71 }, { 71 }, { 60, 64, 67 } },
        { 2, true, { 71 }, { 60 }, { 64, 67, 71 } },
    };
    for (const Case& c : cases) {
        column.selectChord(c.row);
        recorder.tracker().sound(pad, 0, 100, { 60, 64, 67 });
        ASSERT_EQ(recorder.take(), noteOns({ 60, 64, 67 }));
        column.play();
        EXPECT_EQ(recorder.take(), noteOns(c.auditionOns)) << "row " << c.row;
        // Whichever side is let go here, the other one is let go below, so both orders end in
        // silence.
        if (c.padReleasedFirst)
            recorder.tracker().release(pad);
        else
            column.stop();
        EXPECT_EQ(recorder.take(), noteOffs(c.firstOffs)) << "row " << c.row;
        if (c.padReleasedFirst)
            column.stop();
        else
            recorder.tracker().release(pad);
        EXPECT_EQ(recorder.take(), noteOffs(c.lastOffs)) << "row " << c.row;
        EXPECT_TRUE(recorder.sounding().empty());
    }
}

// Each row steps through the voicings its notes offer, both ways and wrapping, and its item shows
// the label with the voicing's short name while the chord's label stays the label.
TEST_F(ChordColumnTest, eachRowStepsThroughItsOwnVoicingsAndShowsThem)
{
    using enum Voicing;
    // The cycle lists what successive nextVoicing() calls give from ROOT, so it ends on ROOT. A
    // single note offers nothing else, and two notes an octave apart offer no inversions.
    struct Case {
        std::initializer_list<unsigned int> shape;
        std::vector<Voicing> cycle;
    };
    const Case cases[] = {
        { { 1, 3, 5 }, { INV1, INV2, DROP2, OPEN, ROOT } },
        { { 1, 3, 5, 7 }, { INV1, INV2, INV3, DROP2, OPEN, ROOT } },
        { { 1, 8 }, { DROP2, OPEN, ROOT } },
        { { 1 }, { ROOT } },
    };
    for (const Case& c : cases) {
        ChordColumn fresh(recorder.engine(), recorder.tracker());
        Chord shape = chordOf(c.shape);
        fresh.setChords(shape);
        fresh.setOctave(4);
        for (unsigned int r = 0; r < 8; ++r) {
            std::string label = "r" + std::to_string(r);
            fresh.setChordLabel(r, label);
        }
        fresh.selectChord(2);
        SCOPED_TRACE(std::to_string(c.shape.size()) + " notes");
        for (Voicing v : c.cycle) {
            fresh.nextVoicing();
            EXPECT_EQ(fresh.chord(2).voicing(), v);
            const std::string name(Voicings::name(v));
            // A voicing with an empty name adds nothing, not even the space, so the item then
            // shows the bare label.
            EXPECT_EQ(fresh.item(2).text(), name.empty() ? "r2" : "r2 " + name);
            EXPECT_EQ(fresh.chord(2).label(), "r2");
        }
        // The forward walk ended on ROOT, the last entry, so the way back starts one before it:
        // for a triad OPEN, DROP2, INV2, INV1. One more step gives ROOT and the next wraps to
        // OPEN. A single note skips the loop and stays on ROOT.
        for (auto v = c.cycle.rbegin() + 1; v != c.cycle.rend(); ++v) {
            fresh.prevVoicing();
            EXPECT_EQ(fresh.chord(2).voicing(), *v);
        }
        fresh.prevVoicing();
        EXPECT_EQ(fresh.chord(2).voicing(), ROOT);
        fresh.prevVoicing();
        EXPECT_EQ(fresh.chord(2).voicing(), c.cycle.size() > 1 ? OPEN : ROOT);

        // Another row has its own; octave and label changes keep both.
        fresh.selectChord(5);
        // Row 2 is left on its last voicing and row 5 moves to its first, so the two can be told
        // apart after the octave and label change.
        fresh.nextVoicing();
        fresh.setOctave(3);
        std::string label = "five";
        fresh.setChordLabel(5, label);
        EXPECT_EQ(fresh.chord(2).voicing(), c.cycle.size() > 1 ? OPEN : ROOT);
        EXPECT_EQ(fresh.chord(5).voicing(), c.cycle.front());
        const std::string name(Voicings::name(c.cycle.front()));
        EXPECT_EQ(fresh.item(5).text(), name.empty() ? "five" : "five " + name);
        for (unsigned int r : { 0u, 1u, 3u, 4u, 6u, 7u })
            EXPECT_EQ(fresh.chord(r).voicing(), ROOT) << r;
        EXPECT_TRUE(recorder.take().empty()) << "stepping without an audition sounds nothing";
    }
}

// U during an audition: the new voicing sounds in place of the old, and the stop turns off
// exactly what sounds last; the played notes are the voicing's.
TEST_F(ChordColumnTest, aSoundingAuditionSoundsTheNewVoicing)
{
    fill({ 1, 3, 5 });
    column.selectChord(0);
    column.play();
    EXPECT_EQ(recorder.take(), noteOns({ 60, 64, 67 }));
    struct Step {
        bool forward;
        std::vector<int> before, after;
    };
    // The steps are chained: the notes after one are the notes before the next. Two forward and
    // one back leave the row on its first inversion, 64 67 72.
    const Step steps[] = {
        { true, { 60, 64, 67 }, { 64, 67, 72 } },
        { true, { 64, 67, 72 }, { 67, 72, 76 } },
        { false, { 67, 72, 76 }, { 64, 67, 72 } },
    };
    for (const Step& s : steps) {
        s.forward ? column.nextVoicing() : column.prevVoicing();
        // The whole old chord goes off before the new one comes on, including 64 and 67, which
        // both voicings hold in the first step.
        std::vector<Bytes> expected = noteOffs(s.before);
        for (const Bytes& on : noteOns(s.after))
            expected.push_back(on);
        EXPECT_EQ(recorder.take(), expected);
        EXPECT_EQ(recorder.sounding(), s.after);
        EXPECT_TRUE(column.playing());
        EXPECT_EQ(column.cursor().color(), ChordColumn::PLAY_COLOR);
    }
    column.stop();
    EXPECT_EQ(recorder.take(), noteOffs({ 64, 67, 72 }));
    EXPECT_TRUE(recorder.sounding().empty());
    // Stopping does not reset the voicing, so playing again starts from the inversion and not from
    // 60 64 67.
    column.play();
    EXPECT_EQ(recorder.take(), noteOns({ 64, 67, 72 })) << "a new audition sounds the voicing";
    column.stop();
    EXPECT_TRUE(recorder.sounding().empty());
}

// The longest label of the library with the longest names still fits its box, in smaller type;
// a label alone keeps the usual size.
TEST_F(ChordColumnTest, anItemsTextFitsItsBox)
{
    fill({ 1, 3, 5, 7 });
    for (const char* label : { "VII 7", "vii8", "III 4", "I" }) {
        // Voicing steps act on the selected row, so row 6 has to be selected for its item to
        // change.
        column.selectChord(6);
        std::string text = label;
        column.setChordLabel(6, text);
        // Four notes have six voicings, so six steps go once round and bring the row back to ROOT,
        // where the next label starts.
        for (int step = 0; step < 6; ++step) {
            SCOPED_TRACE(column.item(6).text());
            // The text is measured apart from the item, at the size the item reports, so the check
            // does not depend on the item's own idea of its width.
            GfxFtStringObject measured("fonts/FreeSans.ttf");
            measured.setFontSize(column.item(6).fontSize());
            measured.setText(column.item(6).text().c_str());
            EXPECT_LE(measured.width(), ChordItem::ITEM_WIDTH - 2.0f);
            if (column.chord(6).voicing() == Voicing::ROOT) {
                EXPECT_EQ(column.item(6).fontSize(), ChordItem::FONT_SIZE);
            }
            column.nextVoicing();
        }
    }
}
