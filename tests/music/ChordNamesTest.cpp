// Chords named from the notes they sound: the symbol in the key, with its root and bass spelled
// by the scale's letters, and the numeral's case and mark by quality, in every mode.
#include "music/ChordNames.h"

#include "music/scale/ModeFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

const ScaleMode& modeOf(ScaleModeName name)
{
    return *ModeFactory::INSTANCE()->getScaleMode(name);
}

// The notes of degrees in octave 4 of the key and mode, as the pads compute them.
std::vector<int> notesOf(int key, ScaleModeName mode, const std::vector<int>& degrees)
{
    std::vector<int> notes;
    for (int degree : degrees)
        notes.push_back(60 + key + modeOf(mode).scaleToNote(static_cast<unsigned int>(degree)));
    return notes;
}

TEST(ChordNamesTest, SymbolsInSeveralKeysAndModes)
{
    const struct {
        int key;
        ScaleModeName mode;
        std::vector<int> degrees;
        // The degree sounding lowest; 0 for the root.
        int bassDegree;
        const char* symbol;
    } cases[] = {
        { 0, MAJOR, { 1, 3, 5 }, 0, "C" },
        { 0, MAJOR, { 2, 4, 6 }, 0, "Dm" },
        { 0, MAJOR, { 7, 9, 11 }, 0, "B\u00B0" },
        { 0, MAJOR, { 5, 7, 9, 11 }, 7, "G7/B" },
        { 0, MAJOR, { 1, 3, 5, 7 }, 0, "Cmaj7" },
        { 0, MAJOR, { 1, 3, 5 }, 5, "C/G" },
        { 7, MAJOR, { 7, 9, 11, 13 }, 0, "F#m7b5" },
        { 7, MAJOR, { 4, 6, 8 }, 0, "C" },
        { 2, MINOR, { 1, 3, 5 }, 0, "Dm" },
        { 2, MINOR, { 6, 8, 10 }, 0, "Bb" },
        { 2, MINOR, { 2, 4, 6 }, 0, "E\u00B0" },
        { 5, MAJOR, { 4, 6, 8 }, 0, "Bb" },
        { 3, MAJOR, { 1, 3, 5 }, 0, "Eb" },
        { 1, MAJOR, { 1, 3, 5 }, 0, "Db" },
        { 1, MINOR, { 1, 3, 5 }, 0, "C#m" },
        { 6, MAJOR, { 7, 9, 11 }, 0, "E#\u00B0" },
        { 0, MINOR_H, { 5, 7, 9 }, 0, "G" },
        { 0, MINOR_H, { 7, 9, 11, 13 }, 0, "B\u00B07" },
        { 0, MINOR_H, { 1, 3, 5, 7 }, 0, "Cm(maj7)" },
        { 9, MINOR, { 1, 3, 5, 7 }, 0, "Am7" },
        { 0, LYDIAN, { 4, 6, 8 }, 0, "F#\u00B0" },
        { 0, LYDIAN, { 1, 4, 5 }, 0, "Csus#4" },
        { 0, MAJOR, { 1 }, 0, "C" },
        { 0, MAJOR, { 1, 8 }, 0, "C" },
        { 0, MAJOR, { 1, 5 }, 0, "C5" },
        { 0, MAJOR, { 2, 4 }, 0, "Dm(no5)" },
        { 0, MAJOR, { 1, 4, 5 }, 0, "Csus4" },
        { 0, MAJOR, { 5, 8, 9 }, 0, "Gsus4" },
        // No symbol of its own: its notes.
        { 0, MAJOR, { 1, 2 }, 0, "C D" },
    };
    for (const auto& c : cases) {
        const std::vector<int> notes = notesOf(c.key, c.mode, c.degrees);
        int bass = notes.front();
        if (c.bassDegree != 0) {
            const auto at = std::find(c.degrees.begin(), c.degrees.end(), c.bassDegree);
            bass = notes[static_cast<std::size_t>(at - c.degrees.begin())] - 12;
        }
        EXPECT_EQ(ChordNames::symbol(c.key, modeOf(c.mode), c.degrees, notes, bass), c.symbol)
            << c.symbol;
    }
    // Harmonic minor's III takes the natural minor's seventh: the pads sound E flat G B flat.
    EXPECT_EQ(ChordNames::symbol(0, modeOf(MINOR_H), { 3, 5, 7 }, { 63, 67, 70 }, 63), "Eb");
    EXPECT_EQ(ChordNames::symbol(0, modeOf(MAJOR), {}, {}, 0), "");
}

TEST(ChordNamesTest, NumeralsTellTheQuality)
{
    using Q = ChordNames::Quality;
    const struct {
        std::vector<int> intervals;
        unsigned int degree;
        Q quality;
        const char* numeral;
    } cases[] = {
        { { 0, 4, 7 }, 1, Q::MAJOR, "I" },
        { { 0, 3, 7 }, 2, Q::MINOR, "ii" },
        { { 0, 3, 6 }, 7, Q::DIMINISHED, "vii\u00B0" },
        { { 0, 4, 8 }, 3, Q::AUGMENTED, "III+" },
        { { 0, 4, 7, 11 }, 1, Q::MAJOR7, "I maj7" },
        { { 0, 4, 7, 10 }, 5, Q::DOMINANT7, "V 7" },
        { { 0, 3, 7, 10 }, 2, Q::MINOR7, "ii 7" },
        { { 0, 3, 6, 10 }, 7, Q::HALF_DIMINISHED7, "vii \u00F87" },
        { { 0, 3, 6, 9 }, 7, Q::DIMINISHED7, "vii \u00B07" },
        { { 0, 3, 7, 11 }, 1, Q::MINOR_MAJOR7, "i maj7" },
        { { 0, 4, 8, 11 }, 3, Q::AUGMENTED_MAJOR7, "III+ maj7" },
        { { 0, 7 }, 4, Q::OTHER, "IV" },
        // In any octave and order above the root.
        { { 0, 16, 19 }, 6, Q::MAJOR, "VI" },
    };
    for (const auto& c : cases) {
        std::vector<int> notes;
        for (int i : c.intervals)
            notes.push_back(50 + i);
        EXPECT_EQ(ChordNames::quality(notes), c.quality) << c.numeral;
        EXPECT_EQ(ChordNames::numeral(c.degree, ChordNames::quality(notes)), c.numeral);
    }
    EXPECT_EQ(ChordNames::numeral(8, ChordNames::Quality::MINOR), "i") << "degree 8 is degree 1";
}

} // namespace
