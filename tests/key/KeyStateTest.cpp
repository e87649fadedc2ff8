/*
 * Checks the one shared KeyState: how it turns a scale degree and octave into a MIDI note, when it
 * notifies its listeners, how it names keys and which keys it accepts. The tests set a key and
 * mode on the singleton, then read back notes, names or listener counts. As that object outlives
 * each test, the fixture resets it on both sides; the death test does without the fixture and puts
 * key 0 back itself.
 */
#include "key/KeyState.h"
#include "TestKeyState.h"

#include <gtest/gtest.h>

namespace {

struct CountingListener : KeyStateListener {
    void handleKeyStateChanged() override { ++calls; }
    int calls = 0;
};

// Key, mode and play mode live in a singleton, so without the reset one test's settings would leak
// into the next.
class KeyStateTest : public testing::Test {
protected:
    void SetUp() override { resetKeyState(); }
    void TearDown() override { resetKeyState(); }
};

} // namespace

// Degrees 1 to 8 of one key and mode, spelled out note by note; every key appears once, then each
// later mode on the key whose white keys it is (D Dorian, E Phrygian, G Mixolydian, B Locrian) and
// A melodic minor.
TEST_F(KeyStateTest, scalesOfEveryKeyInEveryMode)
{
    struct Case {
        int key;
        ScaleModeName mode;
        unsigned int octave;
        int notes[8];
    };
    // Degree 1 is key + 12 * (octave + 1): key 2 in octave 3 gives 2 + 48 = 50. Degree 8 is that
    // note an octave up, here 62.
    const Case cases[] = {
        { 0, MAJOR, 4, { 60, 62, 64, 65, 67, 69, 71, 72 } },
        { 1, MINOR, 4, { 61, 63, 64, 66, 68, 69, 71, 73 } },
        { 2, MINOR_H, 3, { 50, 52, 53, 55, 57, 58, 61, 62 } },
        { 3, LYDIAN, 4, { 63, 65, 67, 69, 70, 72, 74, 75 } },
        { 4, MAJOR, 2, { 40, 42, 44, 45, 47, 49, 51, 52 } },
        { 5, MINOR, 5, { 77, 79, 80, 82, 84, 85, 87, 89 } },
        { 6, MINOR_H, 4, { 66, 68, 69, 71, 73, 74, 77, 78 } },
        { 7, LYDIAN, 4, { 67, 69, 71, 73, 74, 76, 78, 79 } },
        { 8, MAJOR, 1, { 32, 34, 36, 37, 39, 41, 43, 44 } },
        { 9, MINOR, 3, { 57, 59, 60, 62, 64, 65, 67, 69 } },
        { 10, MINOR_H, 4, { 70, 72, 73, 75, 77, 78, 81, 82 } },
        { 11, LYDIAN, 0, { 23, 25, 27, 29, 30, 32, 34, 35 } },
        { 2, DORIAN, 4, { 62, 64, 65, 67, 69, 71, 72, 74 } },
        { 4, PHRYGIAN, 4, { 64, 65, 67, 69, 71, 72, 74, 76 } },
        { 7, MIXOLYDIAN, 3, { 55, 57, 59, 60, 62, 64, 65, 67 } },
        { 11, LOCRIAN, 4, { 71, 72, 74, 76, 77, 79, 81, 83 } },
        { 9, MINOR_M, 4, { 69, 71, 72, 74, 76, 78, 80, 81 } },
    };
    KeyState* state = KeyState::INSTANCE();
    for (const Case& c : cases) {
        state->key(c.key);
        state->mode(c.mode);
        for (unsigned int degree = 1; degree <= 8; ++degree)
            EXPECT_EQ(state->scaleToNote(degree, c.octave), c.notes[degree - 1])
                << KeyState::getKeyString(c.key) << " " << state->mode()->label() << " degree "
                << degree;
    }
}

TEST_F(KeyStateTest, degreesAboveSevenClimbByOctaves)
{
    struct Case {
        int key;
        ScaleModeName mode;
        unsigned int degree, octave;
        int note;
    };
    // Each seven degrees add 12 semitones. Degree 14 in C harmonic minor is degree 7 one octave
    // up: 60 + 11 + 12 = 83. The last row, 131 + 6 + 12 = 149, shows that results above MIDI's 127
    // are returned as they are, neither clamped nor wrapped.
    const Case cases[] = {
        { 0, MAJOR, 8, 4, 72 },
        { 0, MAJOR, 10, 4, 76 },
        { 0, MAJOR, 15, 4, 84 },
        { 0, MINOR_H, 14, 4, 83 },
        { 9, MINOR, 9, 3, 71 },
        { 2, MAJOR, 3, 4, 66 },
        { 9, MINOR, 1, 3, 57 },
        { 9, MINOR, 3, 3, 60 },
        { 9, MINOR, 5, 3, 64 },
        { 11, LYDIAN, 11, 9, 149 },
    };
    KeyState* state = KeyState::INSTANCE();
    for (const Case& c : cases) {
        state->key(c.key);
        state->mode(c.mode);
        EXPECT_EQ(state->scaleToNote(c.degree, c.octave), c.note)
            << "key " << c.key << " degree " << c.degree << " octave " << c.octave;
    }
}

TEST_F(KeyStateTest, notifiesOnEveryKeyAndModeCallButNotOnPlayMode)
{
    // Listeners are never removed, so these outlive the test.
    static CountingListener first, second;
    KeyState* state = KeyState::INSTANCE();
    state->addListener(&first);
    state->addListener(&second);
    // The counters are static and keep their values between runs, so counting starts here.
    first.calls = second.calls = 0;
    state->key(5);
    // Setting the value already held notifies too, hence four calls from two keys and two modes.
    state->key(5);
    state->mode(MINOR_H);
    state->mode(MINOR_H);
    state->playMode(true);
    state->playMode(false);
    EXPECT_EQ(first.calls, 4);
    EXPECT_EQ(second.calls, 4);
    EXPECT_EQ(state->key(), 5);
    EXPECT_EQ(state->mode()->name(), MINOR_H);
    EXPECT_EQ(state->mode()->label(), "Minor(H)");
}

TEST_F(KeyStateTest, keyNames)
{
    const char* names[]
        = { "C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B" };
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(KeyState::getKeyString(k), names[k]);
    // Looking up a name outside 0 to 11 gives an empty string, whereas setting such a key fails an
    // assertion.
    EXPECT_EQ(KeyState::getKeyString(12), "");
    EXPECT_EQ(KeyState::getKeyString(-1), "");
}

TEST_F(KeyStateTest, startsInEditMode)
{
    EXPECT_FALSE(KeyState::INSTANCE()->playMode());
}

TEST(KeyStateDeathTest, keyOutsideTheTwelveViolatesTheContract)
{
    // This style runs the test again from its start in a child process, so the failing call ends
    // only the child. The expected message comes from assert, so it needs a build without NDEBUG.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The highest valid key must pass before 12, one above it, is tried.
    KeyState::INSTANCE()->key(11);
    EXPECT_DEATH(
        KeyState::INSTANCE()->key(12), "key/KeyState.cpp.*Assertion `i > -1 && i < 12' failed");
    EXPECT_DEATH(KeyState::INSTANCE()->key(-1), "Assertion `i > -1 && i < 12' failed");
    KeyState::INSTANCE()->key(0);
}
