/*
 * Checks a chord as a value: a sorted list of scale degrees with an octave, a label, a voicing and
 * an optional mode. Root and comparison are worked out from the degrees alone, so the other fields
 * may change without moving them. Copying by constructor, by assignment or by copy() must carry
 * the fields over, and clear() must put back the defaults. The death tests hold the lower bound of
 * degrees and octaves.
 */
#include "music/Chord.h"

#include "TestChords.h"

#include <gtest/gtest.h>

#include <initializer_list>

// Degrees are put in order whatever order they come in, and a repeated one is kept, which
// compare() then counts twice.
TEST(ChordTest, keepsDegreesSortedWithDuplicates)
{
    EXPECT_EQ(chordOf({ 5, 1, 3 }).scaleValues(), (std::vector<int> { 1, 3, 5 }));
    EXPECT_EQ(chordOf({ 3, 3 }).scaleValues(), (std::vector<int> { 3, 3 }));
    EXPECT_EQ(chordOf({ 12, 8, 10, 8 }).scaleValues(), (std::vector<int> { 8, 8, 10, 12 }));
}

// The lowest degree is taken first and folded by sevens after: 14 gives 7, 15 gives 1, and 10 with
// 3 gives 3, since 3 is the lower although 10 folds to 3 as well.
TEST(ChordTest, rootFoldsTheLowestDegreeIntoOneToSeven)
{
    struct Case {
        std::initializer_list<unsigned int> degrees;
        int root;
    };
    const Case cases[] = {
        { { 1, 3, 5 }, 1 },
        { { 8, 10, 12 }, 1 },
        { { 7, 9, 11 }, 7 },
        { { 10, 3 }, 3 },
        { { 14 }, 7 },
        { { 15 }, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(chordOf(c.degrees).root(), c.root);
}

// Each pair of degrees that are equal after folding counts once, so the result can exceed the size
// of the smaller chord: 3 3 against 3 gives 2, and 7 against 7 14 gives 2. The count is the same
// from either side, and an empty chord shares nothing.
TEST(ChordTest, compareCountsSharedDegreeClassesOverAllPairs)
{
    struct Case {
        std::initializer_list<unsigned int> a, b;
        int shared;
    };
    const Case cases[] = {
        { { 1, 3, 5 }, { 3, 5, 7 }, 2 },
        { { 1, 3, 5 }, { 1, 8 }, 2 },
        { { 1, 3, 5, 7 }, { 7, 14 }, 2 },
        { { 3, 3 }, { 3 }, 2 },
        { { 2, 4, 6 }, { 1, 3, 5 }, 0 },
        { {}, { 1, 3, 5 }, 0 },
        { { 1, 3, 5 }, {}, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chordOf(c.a).compare(chordOf(c.b)), c.shared);
        EXPECT_EQ(chordOf(c.b).compare(chordOf(c.a)), c.shared);
    }
}

TEST(ChordTest, clearRestoresTheDefaults)
{
    Chord chord = chordOf({ 1, 3, 5 });
    chord.octave(6);
    chord.label() = "I";
    chord.clear();
    EXPECT_TRUE(chord.scaleValues().empty());
    EXPECT_TRUE(chord.empty());
    EXPECT_EQ(chord.octave(), 4);
    EXPECT_EQ(chord.label(), "");
}

// The target's own octave and degrees are replaced, not merged with the source's.
TEST(ChordTest, copyTakesOctaveLabelAndDegrees)
{
    Chord source = chordOf({ 2, 4, 6 });
    source.label() = "ii";
    Chord target = chordOf({ 1 });
    target.octave(2);
    target.copy(source);
    EXPECT_EQ(target.octave(), 4);
    EXPECT_EQ(target.label(), "ii");
    EXPECT_EQ(target.scaleValues(), source.scaleValues());

    // A copy owns its degrees: the 7 added to the source afterwards must not appear in it.
    Chord copied(source);
    source.addScaleValue(7);
    EXPECT_EQ(copied.scaleValues(), (std::vector<int> { 2, 4, 6 }));
}

TEST(ChordTest, voicingTravelsWithCopiesAndClearResetsIt)
{
    Chord source = chordOf({ 1, 3, 5 });
    EXPECT_EQ(source.voicing(), Voicing::ROOT);
    source.voicing(Voicing::DROP2);
    EXPECT_EQ(source.voicing(), Voicing::DROP2);

    Chord copied(source);
    Chord assigned;
    assigned = source;
    Chord target = chordOf({ 2 });
    target.copy(source);
    for (const Chord* chord : { &copied, &assigned, &target })
        EXPECT_EQ(chord->voicing(), Voicing::DROP2);

    // Clearing the source leaves the copies made from it as they were.
    source.clear();
    EXPECT_EQ(source.voicing(), Voicing::ROOT);
    EXPECT_EQ(copied.voicing(), Voicing::DROP2);
}

TEST(ChordTest, aBorrowedChordsModeTravelsWithCopiesAndClearResetsIt)
{
    Chord source = chordOf({ 7, 9, 11 }, 4, "VII (Minor)");
    EXPECT_FALSE(source.mode()) << "a chord follows the current mode unless told otherwise";
    source.mode(MINOR);

    Chord copied(source);
    Chord assigned;
    assigned = source;
    Chord target = chordOf({ 2 });
    // Starts from a different mode, so that copy() has to overwrite one and not just fill a gap.
    target.mode(LOCRIAN);
    target.copy(source);
    for (const Chord* chord : { &copied, &assigned, &target }) {
        // The mode is only carried along: root and comparison still go by the degrees, so a chord
        // without a mode shares all three.
        EXPECT_EQ(chord->mode(), MINOR);
        EXPECT_EQ(chord->root(), 7);
        EXPECT_EQ(chord->compare(chordOf({ 7, 9, 11 })), 3);
    }
    target.copy(chordOf({ 1 }));
    EXPECT_FALSE(target.mode()) << "a copy of a chord without a mode has none";

    source.clear();
    EXPECT_FALSE(source.mode());
    EXPECT_EQ(copied.mode(), MINOR);
}

TEST(ChordTest, rootCompareAndLabelIgnoreTheVoicing)
{
    const Chord plain = chordOf({ 1, 3, 5 }, 4, "I");
    for (Voicing v : { Voicing::INV1, Voicing::INV2, Voicing::OPEN }) {
        Chord voiced = plain;
        voiced.voicing(v);
        EXPECT_EQ(voiced.root(), plain.root());
        EXPECT_EQ(voiced.compare(plain), plain.compare(plain));
        EXPECT_EQ(voiced.label(), "I");
        EXPECT_EQ(voiced.scaleValues(), plain.scaleValues());
        EXPECT_EQ(voiced.octave(), plain.octave());
    }
}

TEST(ChordDeathTest, contractsNameTheirCondition)
{
    // The threadsafe style runs the test binary anew for the child process instead of only
    // forking, which matters once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Chord chord;
    // The patterns match the text assert() prints, so these tests need a build without NDEBUG.
    // Degrees and octaves both count from 1.
    EXPECT_DEATH(chord.addScaleValue(0), "music/Chord.cpp.*Assertion `i > 0' failed");
    EXPECT_DEATH(chord.octave(0), "Assertion `i > 0' failed");
}
