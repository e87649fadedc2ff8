// Every chord shape of the selector on every degree of every mode, in all twelve keys, note for
// note against a table made from the music theory library Tonal (tests/data/theory/, with the
// command that made it). The Triad and Seventh columns are the table's chords; the other columns
// are made of their notes: a single note is a triad's root, a third its root and third, a power
// chord its root and fifth, an octave its root twice, a fourth its root, the root of the triad
// three degrees up, and its fifth. Each chord is checked as the selector holds it in the current
// mode, and borrowed from that mode while each other mode is current: as it sounds in an
// audition and on the pad it is assigned to.
#include "select/ChordSelector.h"

#include "SelectTestSupport.h"
#include "TestKeyState.h"
#include "key/KeyState.h"
#include "music/scale/ModeFactory.h"
#include "pad/midi/PadData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using selecttest::noteOns;
using selecttest::RecordedEngine;

namespace {

const unsigned int NOTE = 0, THIRDS = 1, POWER = 2, OCTAVE = 3, TRIAD = 4, SEVENTH = 5, FOURTH = 6;

// key, mode, degree (1-8), seventh -> notes.
using TheoryTable = std::map<std::tuple<int, ScaleModeName, unsigned int, bool>, std::vector<int>>;

TheoryTable readTable(std::string& error)
{
    TheoryTable table;
    std::ifstream in(PALLOMEX_TEST_DATA "/theory/selector-chords.txt");
    if (!in) {
        error = "no table";
        return table;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        int key = -1;
        std::string mode, shape, name;
        unsigned int degree = 0;
        fields >> key >> mode >> degree >> shape >> name;
        const std::optional<ScaleModeName> named = ModeFactory::INSTANCE()->named(mode);
        if (!fields || !named || key < 0 || key > 11 || degree < 1 || degree > 8
            || (shape != "triad" && shape != "seventh")) {
            error = "bad line: " + line;
            return table;
        }
        std::vector<int> notes;
        for (int note = 0; fields >> note;)
            notes.push_back(note);
        table[{ key, *named, degree, shape == "seventh" }] = notes;
    }
    return table;
}

class ChordSelectorTheoryTest : public testing::Test {
protected:
    ChordSelectorTheoryTest()
        : selector(recorder.engine(), recorder.tracker())
    {
        resetKeyState();
    }
    ~ChordSelectorTheoryTest() override { resetKeyState(); }

    void SetUp() override
    {
        std::string error;
        table = readTable(error);
        ASSERT_EQ(error, "");
        ASSERT_EQ(table.size(), 12u * ModeFactory::COUNT * 8 * 2);
    }

    const std::vector<int>& chord(int key, ScaleModeName mode, unsigned int degree, bool seventh)
    {
        return table.at({ key, mode, degree, seventh });
    }
    // The note of degree g (1 to 14) from the table: the root of its triad.
    int degreeNote(int key, ScaleModeName mode, unsigned int g)
    {
        return chord(key, mode, (g - 1) % 7 + 1, false).front()
            + 12 * static_cast<int>((g - 1) / 7);
    }
    // What row r of a column sounds in the key and mode, from the table.
    std::vector<int> expected(unsigned int column, int key, ScaleModeName mode, unsigned int r)
    {
        const unsigned int degree = r + 1;
        const std::vector<int>& triad = chord(key, mode, degree, false);
        const int up = r == 7 ? 12 : 0;
        switch (column) {
        case NOTE:
            return { triad[0] };
        case THIRDS:
            return { triad[0], triad[1] };
        case POWER:
            return { triad[0], triad[2] };
        case OCTAVE:
            return { triad[0], triad[0] + 12 };
        case TRIAD:
            return triad;
        case SEVENTH:
            return chord(key, mode, degree, true);
        case FOURTH:
            return { triad[0], degreeNote(key, mode, (r % 7) + 4) + up, triad[2] };
        }
        return {};
    }

    RecordedEngine recorder;
    ChordSelector selector;
    TheoryTable table;
};

} // namespace

TEST_F(ChordSelectorTheoryTest, everyShapeOnEveryDegreeOfEveryModeInEveryKey)
{
    KeyState* state = KeyState::INSTANCE();
    for (int key = 0; key < 12; ++key) {
        state->key(key);
        for (unsigned int m = 0; m < ModeFactory::COUNT; ++m) {
            const ScaleModeName mode = static_cast<ScaleModeName>(m);
            const std::string in = KeyState::getKeyString(key) + " "
                + ModeFactory::INSTANCE()->getScaleMode(mode)->label();
            // The current mode's own chords.
            state->mode(mode);
            selector.sourceMode(std::nullopt);
            for (unsigned int c = 0; c < selector.columnCount(); ++c)
                for (unsigned int r = 0; r < ChordColumn::ROWS; ++r)
                    EXPECT_EQ(PadData::voicedNotesOf(selector.getColumn(c)->chord(r)),
                        expected(c, key, mode, r))
                        << in << ", column " << c << " row " << r;

            // Borrowed from it while each other mode is current.
            selector.sourceMode(mode);
            for (unsigned int o = 0; o < ModeFactory::COUNT; ++o) {
                if (o == m)
                    continue;
                state->mode(static_cast<ScaleModeName>(o));
                ASSERT_EQ(selector.borrowedMode(), mode);
                for (unsigned int c = 0; c < selector.columnCount(); ++c) {
                    selector.selectColumn(c);
                    for (unsigned int r = 0; r < ChordColumn::ROWS; ++r) {
                        const std::vector<int> notes = expected(c, key, mode, r);
                        const std::string where = in + " in " + state->mode()->label() + ", column "
                            + std::to_string(c) + " row " + std::to_string(r);
                        PadData pad(0);
                        pad.setChord(selector.padChord(r));
                        EXPECT_EQ(pad.outputNotes(), notes) << where;
                        EXPECT_EQ(pad.chord().mode(), mode) << where;
                        // The auditions of the two columns the table names.
                        if (c != TRIAD && c != SEVENTH)
                            continue;
                        selector.currentColumn()->selectChord(r);
                        selector.play();
                        EXPECT_EQ(recorder.take(), noteOns(notes)) << where;
                        selector.stop();
                        recorder.take();
                    }
                }
            }
        }
    }
    EXPECT_TRUE(recorder.sounding().empty());
}
