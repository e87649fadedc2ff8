// The selector's rows labelled by the quality their notes sound in each mode, and the labels a pad
// shows: the selector's label for its chord where the stored one is a selector label of any mode
// (old capitals included), else the stored one.
#include "music/ChordShapes.h"

#include "music/scale/ModeFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Looks a shape up by its title and throws on an unknown one, so a mistyped title fails the test
// with its name.
const ChordShapes::Shape& shape(const std::string& title)
{
    for (const ChordShapes::Shape& s : ChordShapes::library())
        if (title == s.title)
            return s;
    throw std::runtime_error("no shape " + title);
}

// The notes in C from octave 4, without voicing: in MAJOR, degrees 7 9 11 are 60 + 11, 60 + 14 and
// 60 + 17, so 71 74 77.
std::vector<int> notesOf(ScaleModeName mode, const std::vector<int>& degrees)
{
    std::vector<int> notes;
    for (int degree : degrees)
        notes.push_back(60
            + ModeFactory::INSTANCE()->getScaleMode(mode)->scaleToNote(
                static_cast<unsigned>(degree)));
    return notes;
}

// The labels of one column from row 0 down. Each comes from the notes the row's degrees sound in
// the mode, so the same shape can read differently from mode to mode.
std::vector<std::string> labels(const std::string& title, ScaleModeName mode)
{
    std::vector<std::string> all;
    for (unsigned int row = 0; row < ChordShapes::ROWS; ++row) {
        const std::vector<int> degrees = ChordShapes::degrees(shape(title), row);
        all.push_back(ChordShapes::label(shape(title), row, notesOf(mode, degrees)));
    }
    return all;
}

using Labels = std::vector<std::string>;

// In MINOR, row 1 is degrees 2 4 6, notes 62 65 68: thirds of 3 and 3 semitones make it
// diminished. LYDIAN's raised fourth does the same to row 3, notes 66 69 72.
TEST(ChordShapesTest, TriadsAndSeventhsAreLabelledByTheirQualityInEachMode)
{
    EXPECT_EQ(
        labels("Triad", MAJOR), (Labels { "I", "ii", "iii", "IV", "V", "vi", "vii\u00B0", "I" }));
    EXPECT_EQ(
        labels("Triad", MINOR), (Labels { "i", "ii\u00B0", "III", "iv", "v", "VI", "VII", "i" }));
    EXPECT_EQ(
        labels("Triad", LYDIAN), (Labels { "I", "II", "iii", "iv\u00B0", "V", "vi", "vii", "I" }));
    EXPECT_EQ(labels("Seventh", MAJOR),
        (Labels { "I maj7", "ii 7", "iii 7", "IV maj7", "V 7", "vi 7", "vii \u00F87", "I maj7" }));
    // MINOR_H has its seventh degree at 11 semitones. Row 4 then sounds 67 71 74 77, a major third
    // with a minor seventh, and row 6 sounds 71 74 77 80, minor thirds throughout.
    EXPECT_EQ(labels("Seventh", MINOR_H)[4], "V 7");
    EXPECT_EQ(labels("Seventh", MINOR_H)[6], "vii \u00B07");
    // The other columns keep their fixed labels whatever the mode.
    EXPECT_EQ(labels("Thirds", MINOR)[1], "ii3");
    EXPECT_EQ(labels("Note", MAJOR)[4], "v");
    EXPECT_EQ(labels("Fourth", LYDIAN)[0], "I 4");
    // The last row starts at degree 1 again, not at 8, while chords from the rows between run on
    // past 7.
    EXPECT_EQ(ChordShapes::degrees(shape("Triad"), 7), (std::vector<int> { 1, 3, 5 }));
    EXPECT_EQ(ChordShapes::degrees(shape("Seventh"), 2), (std::vector<int> { 3, 5, 7, 9 }));
}

TEST(ChordShapesTest, APadShowsTheSelectorsLabelWhereItsStoredOneIsASelectorLabel)
{
    const struct {
        std::vector<int> degrees;
        const char* stored;
        ScaleModeName mode;
        const char* shown;
    } cases[] = {
        { { 2, 4, 6 }, "II", MAJOR, "ii" },
        { { 2, 4, 6 }, "ii", MINOR, "ii\u00B0" },
        { { 2, 4, 6 }, "ii\u00B0", MAJOR, "ii" },
        { { 7, 9, 11 }, "VII", MAJOR, "vii\u00B0" },
        { { 5, 7, 9, 11 }, "V 7", MINOR, "v 7" },
        { { 1, 3, 5, 7 }, "I 7", MAJOR, "I maj7" },
        { { 1, 3, 5 }, "I", MINOR, "i" },
        { { 2, 4 }, "ii3", MINOR, "ii3" },
        // Any other label stays as it is.
        { { 2, 4, 6 }, "my chord", MINOR, "my chord" },
        { { 2, 4, 6 }, "ii 7", MINOR, "ii 7" },
        { { 2, 4, 6 }, "III", MINOR, "III" },
        { { 2, 4, 7 }, "II", MAJOR, "II" },
        { { 1, 3, 5 }, "", MAJOR, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChordShapes::shown(c.degrees, c.stored, notesOf(c.mode, c.degrees)), c.shown)
            << c.stored;
}

} // namespace
