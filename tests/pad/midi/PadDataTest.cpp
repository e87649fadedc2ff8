/*
 * Checks how a pad turns a chord's scale degrees into MIDI notes, using the key and mode held in
 * the shared KeyState. The notes are worked out when a chord is set or the pad is updated and are
 * then stored, so each test sets the key first and reads the notes last. Tables of cases cover
 * plain chords, chords with a mode of their own and voicings. The remaining tests cover clearing,
 * negative notes and the text of the exception they raise.
 */
#include "pad/midi/PadData.h"
#include "TestChords.h"
#include "key/KeyState.h"
#include "pad/midi/ClassException.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// KeyState is a single instance that outlives a test, so C major is set both before and after each
// one. Without that, a key set here would shift the notes of whichever test runs next.
class PadDataTest : public testing::Test {
protected:
    void SetUp() override { setKey(0, MAJOR); }
    void TearDown() override { setKey(0, MAJOR); }
    // The key counts semitones above C, so 7 is G. This changes only KeyState; a pad that already
    // has its chord keeps its old notes.
    static void setKey(int key, ScaleModeName mode)
    {
        KeyState::INSTANCE()->key(key);
        KeyState::INSTANCE()->mode(mode);
    }
    // Sends the degrees through a temporary pad under whatever key and mode are current, so call
    // setKey first. At the default octave 4, degree 1 in C is note 60.
    static std::vector<int> notesOf(std::initializer_list<unsigned int> degrees, int octave = 4)
    {
        Chord chord;
        chord.octave(octave);
        for (unsigned int d : degrees)
            chord.addScaleValue(d);
        PadData pad(0);
        pad.setChord(chord);
        return pad.outputNotes();
    }
};

} // namespace

TEST_F(PadDataTest, outputNotesFollowTheKey)
{
    Chord triad;
    for (unsigned int d : { 1, 3, 5 })
        triad.addScaleValue(d);
    PadData pad(3);
    pad.setChord(triad);
    EXPECT_EQ(pad.outputNotes(), (std::vector<int> { 60, 64, 67 }));
    setKey(7, MAJOR);
    EXPECT_EQ(pad.outputNotes(), (std::vector<int> { 60, 64, 67 })) << "only update() recomputes";
    pad.update();
    EXPECT_EQ(pad.outputNotes(), (std::vector<int> { 67, 71, 74 }));
    EXPECT_EQ(pad.id(), 3u);
    // The key is still G here, so degree 1 is 60 + 7 = 67. A repeated degree gives a repeated
    // note; duplicates are not merged.
    EXPECT_EQ(notesOf({ 1, 1 }), (std::vector<int> { 67, 67 }));
}

TEST_F(PadDataTest, harmonicMinorLowersTheSeventhOfAChordOnTheThird)
{
    struct Case {
        int key;
        ScaleModeName mode;
        // The array behind this list lives as long as the cases array it is brace-initialised in,
        // so a Case must not outlive that array.
        std::initializer_list<unsigned int> degrees;
        std::vector<int> notes;
    };
    // In A harmonic minor degree 7 is G sharp, 80, but a chord that begins on degree 3 gets 79.
    // Only degree 7 itself is lowered: 14 in the same chord stays 92. A chord that begins on 1, 5
    // or 10 keeps the raised note even where it contains a 3, as C minor's 1 3 7 does with 71.
    const Case cases[] = {
        { 9, MINOR_H, { 3, 5, 7 }, { 72, 76, 79 } },
        { 9, MINOR_H, { 3, 3, 7 }, { 72, 72, 79 } },
        { 9, MINOR_H, { 3, 5, 7, 14 }, { 72, 76, 79, 92 } },
        { 9, MINOR_H, { 5, 7, 9 }, { 76, 80, 83 } },
        { 9, MINOR_H, { 10, 12, 14 }, { 84, 88, 92 } },
        { 0, MINOR_H, { 1, 3, 7 }, { 60, 63, 71 } },
        { 0, MINOR_H, { 3, 7 }, { 63, 70 } },
        { 9, MINOR, { 3, 5, 7 }, { 72, 76, 79 } },
        { 9, MAJOR, { 3, 5, 7 }, { 73, 76, 80 } },
        { 9, LYDIAN, { 3, 5, 7 }, { 73, 76, 80 } },
        // No other mode has the exception: melodic minor's III is augmented.
        { 9, MINOR_M, { 3, 5, 7 }, { 72, 76, 80 } },
        { 9, DORIAN, { 3, 5, 7 }, { 72, 76, 79 } },
    };
    for (const Case& c : cases) {
        setKey(c.key, c.mode);
        EXPECT_EQ(notesOf(c.degrees), c.notes) << "key " << c.key << " mode " << c.mode;
    }
}

// A borrowed chord names degrees of its own mode in the current key, whatever the current mode is;
// harmonic minor's exception goes with the chord's mode, not the current one.
TEST_F(PadDataTest, aBorrowedChordPlaysItsOwnModeInTheCurrentKey)
{
    struct Case {
        int key;
        ScaleModeName current;
        ScaleModeName own;
        std::initializer_list<unsigned int> degrees;
        std::vector<int> notes;
    };
    // The last digits to compare are those of key 9 with degrees 3 5 7: a harmonic minor chord
    // gives 79 though the current mode is major, while a melodic minor chord gives 80 though the
    // current mode is harmonic minor.
    const Case cases[] = {
        // C major: the minor's VII (Bb D F) and iv (F Ab C).
        { 0, MAJOR, MINOR, { 7, 9, 11 }, { 70, 74, 77 } },
        { 0, MAJOR, MINOR, { 4, 6, 8 }, { 65, 68, 72 } },
        { 0, MINOR, MINOR, { 7, 9, 11 }, { 70, 74, 77 } },
        { 2, LYDIAN, MINOR, { 7, 9, 11 }, { 72, 76, 79 } },
        { 0, DORIAN, MIXOLYDIAN, { 7, 9, 11, 13 }, { 70, 74, 77, 81 } },
        { 9, MAJOR, MINOR_H, { 3, 5, 7 }, { 72, 76, 79 } },
        { 9, MAJOR, MINOR_H, { 5, 7, 9 }, { 76, 80, 83 } },
        { 9, MINOR_H, MINOR_M, { 3, 5, 7 }, { 72, 76, 80 } },
        { 9, MINOR_H, MAJOR, { 3, 5, 7 }, { 73, 76, 80 } },
        { 4, LOCRIAN, PHRYGIAN, { 2, 4, 6 }, { 65, 69, 72 } },
    };
    for (const Case& c : cases) {
        setKey(c.key, c.current);
        Chord chord = chordOf(c.degrees);
        // The mode has to be on the chord before setChord, which computes the notes.
        chord.mode(c.own);
        PadData pad(0);
        pad.setChord(chord);
        EXPECT_EQ(pad.outputNotes(), c.notes)
            << "key " << c.key << " mode " << c.current << " chord's mode " << c.own;
        EXPECT_EQ(pad.chord().mode(), c.own);
    }

    // Across key and mode changes: the key moves it, the current mode never does.
    Chord flatSeven = chordOf({ 7, 9, 11 });
    flatSeven.mode(MINOR);
    PadData pad(0);
    setKey(0, MAJOR);
    pad.setChord(flatSeven);
    for (unsigned int m = 0; m < 9; ++m) {
        setKey(0, static_cast<ScaleModeName>(m));
        pad.update();
        EXPECT_EQ(pad.outputNotes(), (std::vector<int> { 70, 74, 77 })) << "mode " << m;
    }
    // Five semitones up from C moves 70 74 77 to 75 79 82; the change to Locrian adds nothing.
    setKey(5, LOCRIAN);
    pad.update();
    EXPECT_EQ(pad.outputNotes(), (std::vector<int> { 75, 79, 82 })) << "F: Eb G Bb";
    pad.clear();
    EXPECT_FALSE(pad.chord().mode()) << "an emptied pad follows the current mode again";
}

TEST_F(PadDataTest, clearLeavesNoNotesAndTheDefaultOctave)
{
    Chord chord;
    chord.octave(6);
    chord.addScaleValue(2);
    PadData pad(0);
    pad.setChord(chord);
    // Makes sure there was a note to remove, so that the empty list after clear() means something.
    ASSERT_EQ(pad.outputNotes().size(), 1u);
    pad.clear();
    EXPECT_TRUE(pad.outputNotes().empty());
    EXPECT_EQ(pad.chord().octave(), 4);
    EXPECT_TRUE(pad.chord().label().empty());
}

TEST_F(PadDataTest, invalidNotesRaiseAndLeaveThePadUnchanged)
{
    PadData pad(1);
    pad.inputNote(37);
    try {
        pad.inputNote(-1);
        // Reached only if the call above did not throw; it then fails the test and leaves it.
        FAIL() << "no exception";
    } catch (const ClassException& e) {
        EXPECT_STREQ(e.what(), "[PadData]inputNote() : invalid value");
    }
    // The rejected -1 must not have replaced the earlier 37.
    EXPECT_EQ(pad.inputNote(), 37);

    // Adds a note directly, with no chord set, so the list holds just 60 when -5 is refused.
    pad.addOutputNote(60);
    try {
        pad.addOutputNote(-5);
        FAIL() << "no exception";
    } catch (const ClassException& e) {
        EXPECT_STREQ(e.what(), "[PadData]addOutputNote() : invalid value");
    }
    EXPECT_EQ(pad.outputNotes(), (std::vector<int> { 60 }));
}

TEST(ClassExceptionTest, whatJoinsClassMethodAndMessage)
{
    const ClassException fromStrings(
        std::string("Widget"), std::string("resize"), std::string("too small"));
    EXPECT_STREQ(fromStrings.what(), "[Widget]resize() : too small");
    // Reading through the base class shows that what() is overridden, not merely hidden. The const
    // reference keeps the temporary alive to the end of the test.
    const std::exception& base = ClassException("A", "b", "c");
    EXPECT_STREQ(base.what(), "[A]b() : c");
}

// A pad plays its chord's voicing: the notes of the key and mode (harmonic minor's lowered seventh
// included), then moved by octaves. The degrees, and so the root, stay as they are.
TEST_F(PadDataTest, outputNotesAreTheChordsVoicing)
{
    using enum Voicing;
    struct Case {
        int key;
        ScaleModeName mode;
        std::initializer_list<unsigned int> degrees;
        Voicing voicing;
        std::vector<int> notes;
    };
    // Expected notes are in ascending order. From 60 64 67, INV1 lifts 60 to 72, DROP2 takes the
    // second highest, 64, down to 52, and OPEN lifts 64 to 76. With four notes OPEN lifts the
    // second and fourth: 64 to 76 and 71 to 83.
    const Case cases[] = {
        { 0, MAJOR, { 1, 3, 5 }, ROOT, { 60, 64, 67 } },
        { 0, MAJOR, { 1, 3, 5 }, INV1, { 64, 67, 72 } },
        { 0, MAJOR, { 1, 3, 5 }, INV2, { 67, 72, 76 } },
        { 0, MAJOR, { 1, 3, 5 }, DROP2, { 52, 60, 67 } },
        { 0, MAJOR, { 1, 3, 5 }, OPEN, { 60, 67, 76 } },
        { 0, MAJOR, { 1, 3, 5, 7 }, INV3, { 71, 72, 76, 79 } },
        { 0, MAJOR, { 1, 3, 5, 7 }, DROP2, { 55, 60, 64, 71 } },
        { 0, MAJOR, { 1, 3, 5, 7 }, OPEN, { 60, 67, 76, 83 } },
        // G major's V7 (D F# A C), first inversion: F# A C D'.
        { 7, MAJOR, { 5, 7, 9, 11 }, INV1, { 78, 81, 84, 86 } },
        // A harmonic minor's III (C E G, not G#), second inversion: G C' E'.
        { 9, MINOR_H, { 3, 5, 7 }, INV2, { 79, 84, 88 } },
    };
    for (const Case& c : cases) {
        setKey(c.key, c.mode);
        Chord chord;
        for (unsigned int d : c.degrees)
            chord.addScaleValue(d);
        chord.voicing(c.voicing);
        PadData pad(0);
        pad.setChord(chord);
        SCOPED_TRACE("key " + std::to_string(c.key) + " voicing " + std::to_string(int(c.voicing)));
        EXPECT_EQ(pad.outputNotes(), c.notes);
        // The static function must agree with the pad for the same chord and key.
        EXPECT_EQ(PadData::voicedNotesOf(chord), c.notes);
        // The root is the first degree given, not the lowest sounding note: INV1 of 1 3 5 starts
        // on 64, yet its root is still 1.
        EXPECT_EQ(pad.chord().root(), static_cast<int>(*c.degrees.begin()));
    }
    // Cleared, a pad's chord is back in root position.
    PadData pad(0);
    Chord chord;
    chord.addScaleValue(1);
    chord.addScaleValue(3);
    chord.voicing(INV1);
    pad.setChord(chord);
    pad.clear();
    EXPECT_EQ(pad.chord().voicing(), ROOT);
}
