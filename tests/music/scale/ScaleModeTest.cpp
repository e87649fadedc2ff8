/*
 * Pins the scale modes down as data: the label of each, its semitone offsets and its place in the
 * cycle. Modes are reached through the single ModeFactory, by enum value or by label, and the
 * modes it hands out stay the same objects. The enum's numeric order matters too, as the cycle
 * test indexes its tables by it.
 */
#include "music/scale/ModeFactory.h"

#include <gtest/gtest.h>

#include <iterator>

TEST(ScaleModeTest, eachModeHasItsNameLabelAndOffsets)
{
    struct Case {
        ScaleModeName name;
        const char* label;
        int offsets[7];
    };
    const Case cases[] = {
        { MAJOR, "Major", { 0, 2, 4, 5, 7, 9, 11 } },
        { MINOR, "Minor", { 0, 2, 3, 5, 7, 8, 10 } },
        { MINOR_H, "Minor(H)", { 0, 2, 3, 5, 7, 8, 11 } },
        { LYDIAN, "Lydian", { 0, 2, 4, 6, 7, 9, 11 } },
        { DORIAN, "Dorian", { 0, 2, 3, 5, 7, 9, 10 } },
        { PHRYGIAN, "Phrygian", { 0, 1, 3, 5, 7, 8, 10 } },
        { MIXOLYDIAN, "Mixolydian", { 0, 2, 4, 5, 7, 9, 10 } },
        { LOCRIAN, "Locrian", { 0, 1, 3, 5, 6, 8, 10 } },
        { MINOR_M, "Minor(M)", { 0, 2, 3, 5, 7, 9, 11 } },
    };
    // Ties the table to the factory, so a mode added there fails here until it has a row.
    ASSERT_EQ(std::size(cases), ModeFactory::COUNT);
    for (const Case& c : cases) {
        const ScaleMode* mode = ModeFactory::INSTANCE()->getScaleMode(c.name);
        EXPECT_EQ(mode->name(), c.name);
        EXPECT_EQ(mode->label(), c.label);
        EXPECT_EQ(ModeFactory::INSTANCE()->named(c.label), c.name);
        // Degrees run on over the octave, each seven adding 12 semitones: in MAJOR degree 2 is 2,
        // degree 9 is 14 and degree 16 is 26.
        for (unsigned int degree = 1; degree <= 7; ++degree) {
            const int offset = c.offsets[degree - 1];
            EXPECT_EQ(mode->scaleToNote(degree), offset) << c.label << " degree " << degree;
            EXPECT_EQ(mode->scaleToNote(degree + 7), offset + 12) << c.label;
            EXPECT_EQ(mode->scaleToNote(degree + 14), offset + 24) << c.label;
        }
    }
}

TEST(ScaleModeTest, factoryIsOneInstanceWithStableModes)
{
    ModeFactory* factory = ModeFactory::INSTANCE();
    EXPECT_EQ(factory, ModeFactory::INSTANCE());
    EXPECT_EQ(factory->getScaleMode(LYDIAN), factory->getScaleMode(LYDIAN));
    EXPECT_NE(factory->getScaleMode(MAJOR), factory->getScaleMode(MINOR));
}

// The match is exact in case, spacing and length, and other common names such as Aeolian for the
// natural minor are unknown to it.
TEST(ScaleModeTest, onlyAModesOwnLabelNamesIt)
{
    for (const char* text :
        { "", "major", "Minor(h)", "Minor (H)", "Dorian ", "Aeolian", "Ionian" })
        EXPECT_FALSE(ModeFactory::INSTANCE()->named(text)) << '"' << text << '"';
}

TEST(ScaleModeTest, modesCycleBothWays)
{
    // Entry n is the neighbour of the mode with value n, so both tables depend on the enum's
    // order. The ends wrap: after MINOR_M comes MAJOR, and before MAJOR comes MINOR_M.
    const ScaleModeName forward[]
        = { MINOR, MINOR_H, LYDIAN, DORIAN, PHRYGIAN, MIXOLYDIAN, LOCRIAN, MINOR_M, MAJOR };
    const ScaleModeName backward[]
        = { MINOR_M, MAJOR, MINOR, MINOR_H, LYDIAN, DORIAN, PHRYGIAN, MIXOLYDIAN, LOCRIAN };
    for (int n = 0; n < 9; ++n) {
        EXPECT_EQ(ModeFactory::nextMode(static_cast<ScaleModeName>(n)), forward[n]);
        EXPECT_EQ(ModeFactory::prevMode(static_cast<ScaleModeName>(n)), backward[n]);
    }
}

// Degrees count from 1, and 0 stops on an assertion instead of giving a note.
TEST(ScaleModeDeathTest, degreeZeroDoesNotExist)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ScaleMode* mode = ModeFactory::INSTANCE()->getScaleMode(MAJOR);
    EXPECT_DEATH(mode->scaleToNote(0), "music/scale/ScaleMode.cpp.*Assertion `i > 0' failed");
}
