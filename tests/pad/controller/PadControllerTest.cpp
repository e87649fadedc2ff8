/*
 * Drives a PadController as the program would, through MIDI input, chords added and cleared, and
 * key changes, and checks two sides of it: the chord and notes the remapper stores for a pad, and
 * the texts the grid shows for it. Changes made directly on the remapper or in KeyState are
 * followed by updateUI() or handleKeyStateChanged() before the result is read. KeyState is shared
 * by the whole process, so the fixture resets it before and after each test.
 */
#include "pad/controller/PadController.h"

#include "key/KeyState.h"
#include "midi/MidiEngine.h"
#include "music/Voicings.h"

#include "TestChords.h"
#include "TestKeyState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A controller on an engine with no MIDI system behind it (no ports are opened) in C major.
class PadControllerTest : public testing::Test {
protected:
    PadControllerTest()
    {
        // Has to come before the engine is built: a JACK client then looks for a server under this
        // name, made unique by the process id, and not for one running on the machine. The final 1
        // overwrites a value already set.
        setenv("JACK_DEFAULT_SERVER", ("pmx-none-" + std::to_string(getpid())).c_str(), 1);
        resetKeyState();
        engine = std::make_unique<MidiEngine>();
        controller = std::make_unique<PadController>(*engine);
    }
    ~PadControllerTest() override
    {
        // The controller goes first, while the engine it was built on still exists, and before the
        // key state is reset.
        controller.reset();
        resetKeyState();
    }

    // What the grid shows, which can differ from the label stored in the chord; pad() below gives
    // the stored side.
    std::string label(int id) { return controller->padControllerObject().pad(id).labelText.text(); }
    std::string octave(int id)
    {
        return controller->padControllerObject().pad(id).octaveText.text();
    }
    const PadData& pad(unsigned int id) { return controller->remapper().padData(id); }
    void expectEmpty(int id)
    {
        EXPECT_EQ(label(id), "empty") << "pad " << id;
        EXPECT_EQ(octave(id), "-") << "pad " << id;
    }

    // The order matters: members are destroyed in reverse, so the controller, which was given a
    // reference to the engine, never outlives it.
    std::unique_ptr<MidiEngine> engine;
    std::unique_ptr<PadController> controller;
};

} // namespace

// The engine hands input to the remapper, whose first pad listener is the grid: it hears of the
// hit when the pad events are drained.
TEST_F(PadControllerTest, engineInputReachesTheGrid)
{
    EXPECT_EQ(controller->remapper().padCount(), 16u);
    // A note-on, 0x90, for note 45 at velocity 100. Pads count up from note 36, so this is pad 9;
    // the 0x80 further down is its note-off.
    std::vector<unsigned char> hit { 0x90, 36 + 9, 100 };
    engine->handleCallback(0.0, &hit);
    controller->drainEvents();
    EXPECT_EQ(controller->padControllerObject().pad(9).padObject.state, PadObject::HIT);
    std::vector<unsigned char> release { 0x80, 36 + 9, 0 };
    engine->handleCallback(0.0, &release);
    controller->drainEvents();
    EXPECT_EQ(controller->padControllerObject().pad(9).padObject.state, PadObject::IDLE);
}

TEST_F(PadControllerTest, updateUIShowsEveryPadsChord)
{
    Chord iv = chordOf({ 4, 6, 8 }, 3, "IV");
    Chord i = chordOf({ 1, 3, 5 }, 4, "I");
    controller->remapper().setPadChord(5, iv);
    controller->remapper().setPadChord(15, i);
    controller->updateUI();
    EXPECT_EQ(label(5), "IV");
    EXPECT_EQ(octave(5), "3");
    EXPECT_EQ(label(15), "I");
    EXPECT_EQ(octave(15), "4");
    for (int id : { 0, 4, 6, 14 })
        expectEmpty(id);

    controller->remapper().clearAllData();
    controller->updateUI();
    for (int id = 0; id < 16; ++id)
        expectEmpty(id);
}

TEST_F(PadControllerTest, addChordFillsTheFirstEmptyPad)
{
    // A chord without degrees is accepted but takes no pad, so pad 0 is still free for the loop
    // below.
    Chord none = chordOf({}, 6, "none");
    EXPECT_TRUE(controller->addChord(none));
    expectEmpty(0);
    EXPECT_TRUE(pad(0).chord().empty());

    for (unsigned int id = 0; id < 16; ++id) {
        // Varies degrees and octave within their ranges: pad 8 gets degrees 2 and 4 in octave 1,
        // pad 6 gets 7 and 9 in octave 7. Two degrees must give two output notes.
        Chord chord
            = chordOf({ 1 + id % 7, 3 + id % 7 }, 1 + id % 8, ("c" + std::to_string(id)).c_str());
        ASSERT_TRUE(controller->addChord(chord)) << id;
        EXPECT_EQ(label(id), chord.label());
        EXPECT_EQ(octave(id), std::to_string(chord.octave()));
        EXPECT_EQ(pad(id).outputNotes().size(), 2u);
    }
    // With all sixteen pads taken, the chord is refused and no pad is overwritten.
    Chord extra = chordOf({ 2 }, 4, "extra");
    EXPECT_FALSE(controller->addChord(extra));
    for (int id = 0; id < 16; ++id)
        EXPECT_NE(label(id), "extra");
}

TEST_F(PadControllerTest, clearPadAndClearAllEmptyPadsAndLabels)
{
    for (unsigned int id = 0; id < 4; ++id) {
        Chord chord = chordOf({ 1, 3, 5 }, 5, "V");
        controller->addChord(chord);
    }
    // Leaves a gap between filled pads. The next chord must go into pad 2, the first empty one,
    // and not into pad 4 after the last filled.
    controller->clearPad(2);
    expectEmpty(2);
    EXPECT_TRUE(pad(2).chord().empty());
    EXPECT_TRUE(pad(2).outputNotes().empty());
    EXPECT_EQ(label(1), "V");
    EXPECT_EQ(label(3), "V");

    Chord refill = chordOf({ 2, 4 }, 2, "ii");
    EXPECT_TRUE(controller->addChord(refill));
    EXPECT_EQ(label(2), "ii");

    controller->clearAll();
    for (unsigned int id = 0; id < 16; ++id) {
        expectEmpty(static_cast<int>(id));
        EXPECT_TRUE(pad(id).chord().empty());
    }
    EXPECT_TRUE(controller->addChord(refill));
    EXPECT_EQ(label(0), "ii");
}

// The notes follow the key and mode; the stored label stays, and the label shown tells the
// quality the chord sounds now, the name under it the chord in the key.
TEST_F(PadControllerTest, keyChangeMovesTheNotesAndTheNamesButNotTheStoredLabels)
{
    Chord i = chordOf({ 1, 3, 5 }, 4, "I");
    controller->addChord(i);
    ASSERT_EQ(pad(0).outputNotes(), (std::vector<int> { 60, 64, 67 }));
    // Setting the key alone moves nothing: the pad keeps its computed notes until
    // handleKeyStateChanged() runs. Then key 7 lifts 60 64 67 by 7 to 67 71 74, and MINOR lowers
    // the third, 71 to 70.
    KeyState::INSTANCE()->key(7);
    EXPECT_EQ(pad(0).outputNotes(), (std::vector<int> { 60, 64, 67 }));
    controller->handleKeyStateChanged();
    EXPECT_EQ(pad(0).outputNotes(), (std::vector<int> { 67, 71, 74 }));
    KeyState::INSTANCE()->mode(MINOR);
    controller->handleKeyStateChanged();
    EXPECT_EQ(pad(0).outputNotes(), (std::vector<int> { 67, 70, 74 }));
    EXPECT_EQ(pad(0).chord().label(), "I");
    EXPECT_EQ(label(0), "i");
    EXPECT_EQ(controller->padControllerObject().pad(0).nameText.text(), "Gm");
    EXPECT_EQ(octave(0), "4");
}

// The bound is asserted by the grid's object, as the file name in the pattern shows; ids run from
// 0 to 15.
TEST_F(PadControllerTest, clearPadStopsOnIdsFromSixteen)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(controller->clearPad(16), "pad/gfx/PadControllerObject.cpp.*i < 16");
}

// A voiced pad shows its voicing's short name beside the label, never in it: after the label
// where both fit in the pad, else on a line of its own above it, always within the pad and clear
// of the label, the octave and the key. Emptied pads, and chords back in root position, show none.
TEST_F(PadControllerTest, aVoicedPadShowsItsVoicingBesideTheLabel)
{
    // Texts of different widths, so that both placements can occur. The order counts: the last
    // label with the last voicing, "IV 4" with OPEN, is still on pad 0 after the loops, and the
    // check behind them reads it.
    const char* labels[] = { "I", "vii", "VII 7", "iii3", "vii8", "IV 4" };
    const Voicing voicings[]
        = { Voicing::INV1, Voicing::INV2, Voicing::INV3, Voicing::DROP2, Voicing::OPEN };
    for (const char* text : labels) {
        for (Voicing voicing : voicings) {
            controller->clearAll();
            // Four degrees, because a third inversion needs a fourth note to put in the bass.
            Chord chord = chordOf({ 1, 3, 5, 7 }, 4, text);
            chord.voicing(voicing);
            ASSERT_TRUE(controller->addChord(chord));
            PadTextObject& shown = controller->padControllerObject().pad(0);
            // As the window names it.
            shown.setKey("C");
            const std::string name(Voicings::name(voicing));
            SCOPED_TRACE(std::string(text) + " " + name);
            EXPECT_EQ(label(0), text);
            EXPECT_EQ(pad(0).chord().label(), text);
            EXPECT_EQ(shown.voicingText.text(), name);
            const float x = shown.voicingText.position()[0];
            const float y = shown.voicingText.position()[1];
            const float right = x + shown.voicingText.width();
            const float top = y + shown.voicingText.height();
            EXPECT_GE(x, 1.0f);
            EXPECT_GE(y, 1.0f);
            EXPECT_LE(right, 19.0f);
            // Either placement will do: to the right of the label with a gap, or wholly above its
            // top edge. Larger y is higher up, so the two checks after this one keep the name's
            // top below the octave and the key.
            const bool after = x > shown.labelText.width() + 2.0f;
            const bool above = y > shown.labelText.position()[1] + shown.labelText.height();
            EXPECT_TRUE(after || above) << "on the label";
            EXPECT_LT(top, shown.octaveText.position()[1]) << "on the octave";
            EXPECT_LT(top, shown.keyText.position()[1]) << "on the key";
        }
    }
    // Short labels take the name on their own line.
    EXPECT_EQ(controller->padControllerObject().pad(0).voicingText.position()[1],
        controller->padControllerObject().pad(0).labelText.position()[1]);

    // Replaces the voiced chord left by the loops with one in root position, without clearing the
    // pad first, so the old name has to be removed by updateUI() itself.
    Chord root = chordOf({ 1, 3, 5 }, 4, "I");
    controller->remapper().setPadChord(0, root);
    controller->updateUI();
    EXPECT_EQ(controller->padControllerObject().pad(0).voicingText.text(), "");
    Chord voiced = chordOf({ 1, 3, 5 }, 4, "I");
    voiced.voicing(Voicing::INV1);
    // The three ways to empty a pad. Each lambda has a type of its own, so they are wrapped in
    // std::function to share one list.
    for (const auto& empty : { std::function<void()>([&] { controller->clearPad(0); }),
             std::function<void()>([&] { controller->clearAll(); }), std::function<void()>([&] {
                 controller->remapper().clearAllData();
                 controller->updateUI();
             }) }) {
        controller->remapper().setPadChord(0, voiced);
        controller->updateUI();
        // The name must be there before the pad is emptied, or its absence afterwards would prove
        // nothing. The pad is filled again in each round for the same reason.
        ASSERT_EQ(controller->padControllerObject().pad(0).voicingText.text(), "1st inv");
        empty();
        EXPECT_EQ(controller->padControllerObject().pad(0).voicingText.text(), "");
        expectEmpty(0);
    }
}
