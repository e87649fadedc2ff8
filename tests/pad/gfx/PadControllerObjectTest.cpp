/*
 * Checks where the grid puts its sixteen pads, what their texts show and how they light, by
 * calling the objects directly with no MIDI engine. The text tests build a single pad and read
 * back its text, size and place. The fixture tests wrap a pad id and a MIDI message in a pad
 * event, hand it to the grid and read that pad's state and colour straight afterwards. The octave
 * and light tables each run on one object, so a row starts from what the row before it left.
 */
#include "pad/gfx/PadControllerObject.h"

#include "midi/MidiEvent.h"
#include "pad/midi/PadData.h"
#include "pad/midi/PadEvent.h"
#include "util/CommonUtil.h"

#include <gtest/gtest.h>

namespace {

class PadControllerObjectTest : public testing::Test {
protected:
    // The pad comes from the id given here, not from the note in the message: send(7, ...) with
    // note 36 acts on pad 7.
    void send(unsigned int id, MidiEvent midi)
    {
        PadData data(id);
        PadEvent event(data, midi);
        grid.handlePadEvent(event);
    }
    PadObject& box(int id) { return grid.pad(id).padObject; }

    PadControllerObject grid;
};

} // namespace

TEST(PadTextObjectTest, startsEmptyWithDashOnTheTopFace)
{
    PadTextObject pad(1, 1, 1);
    EXPECT_EQ(pad.labelText.text(), "empty");
    EXPECT_EQ(pad.labelText.fontSize(), 5u);
    EXPECT_EQ(pad.labelText.position()[0], 2.0f);
    // Above the chord's name, which has the lowest line.
    EXPECT_EQ(pad.labelText.position()[1], 6.0f);
    // The same 3 as the pad's depth, which puts the text on the face and not inside the box.
    EXPECT_EQ(pad.labelText.position()[2], 3.0f);
    EXPECT_EQ(pad.nameText.text(), "");
    EXPECT_EQ(pad.nameText.position()[1], 2.0f);
    EXPECT_EQ(pad.labelText.color(), QColor(16, 16, 16, 255));
    EXPECT_EQ(pad.labelText.emission(), 1.0f);
    EXPECT_EQ(pad.octaveText.text(), "-");
    EXPECT_EQ(pad.octaveText.fontSize(), 4u);
    EXPECT_EQ(pad.octaveText.position()[1], 18.0f - pad.octaveText.height());
    EXPECT_EQ(pad.octaveText.emission(), 1.0f);
}

// The octave text is placed again from its own height: a digit stands taller than the dash.
TEST(PadTextObjectTest, octaveShowsDigitOrDashPlacedFromItsHeight)
{
    struct Case {
        unsigned int octave;
        const char* text;
    };
    // The dash comes back between digits so that a position left over from the text before it
    // would show up.
    const Case cases[] = { { 4, "4" }, { 0, "-" }, { 1, "1" }, { 9, "9" }, { 0, "-" }, { 10, "10" },
        { 200, "200" }, { 1000000, "1000000" } };
    PadTextObject pad(1, 1, 1);
    for (const Case& c : cases) {
        pad.setOctave(c.octave);
        EXPECT_EQ(pad.octaveText.text(), c.text);
        const float h = pad.octaveText.height();
        EXPECT_EQ(pad.octaveText.position()[0], 2.0f);
        // The top edge stays at 18, 2 below the pad's height of 20, so taller text has to start
        // lower.
        EXPECT_EQ(pad.octaveText.position()[1], 18.0f - h) << c.text;
        EXPECT_EQ(pad.octaveText.position()[2], 3.0f);
        if (c.octave != 0)
            EXPECT_GE(h, 2.0f) << c.text;
        else
            EXPECT_LT(h, 2.0f);
    }
}

TEST_F(PadControllerObjectTest, laysOutSixteenPadsFromLowerLeft)
{
    struct Case {
        int id;
        float x, y;
    };
    // Ids run along a row of four, then up, in steps of 25: a pad of 20 and a gap of 5. Pad 5 is
    // column 1, row 1, so both coordinates are -47.5 + 25 = -22.5.
    const Case cases[] = { { 0, -47.5f, -47.5f }, { 3, 27.5f, -47.5f }, { 5, -22.5f, -22.5f },
        { 12, -47.5f, 27.5f }, { 15, 27.5f, 27.5f } };
    for (const Case& c : cases) {
        PadTextObject& pad = grid.pad(c.id);
        EXPECT_EQ(pad.position()[0], c.x) << c.id;
        EXPECT_EQ(pad.position()[1], c.y) << c.id;
        EXPECT_EQ(pad.position()[2], 0.0f) << c.id;
        EXPECT_EQ(pad.padObject.width(), 20.0f);
        EXPECT_EQ(pad.padObject.height(), 20.0f);
        EXPECT_EQ(pad.padObject.depth(), 3.0f);
        EXPECT_EQ(pad.padObject.emission(), 0.5f);
        EXPECT_EQ(pad.padObject.specular(), 0.0f);
        EXPECT_EQ(pad.padObject.baseColor(), PadObject::IDLE_COLOR);
    }
}

TEST_F(PadControllerObjectTest, noteOnLightsWithVelocityAndNoteOffReleases)
{
    struct Case {
        MidiEvent midi;
        PadObject::State state;
        float strength;
    };
    // A note-on with velocity 0 is a release. The controller message in the last row must change
    // nothing, so it expects the strength left by the row above it.
    const Case cases[] = {
        { MidiEvent(0x90, 36, 127, 0), PadObject::HIT, 1.0f },
        { MidiEvent(0x80, 36, 64, 0), PadObject::IDLE, 0 },
        { MidiEvent(0x90, 36, 1, 0), PadObject::HIT, 1.0f / 127 },
        { MidiEvent(0x90, 36, 0, 0), PadObject::IDLE, 0 },
        { MidiEvent(0x90, 36, -1, 0), PadObject::HIT, -1.0f / 127 },
        { MidiEvent(0xB0, 36, 127, 0), PadObject::HIT, -1.0f / 127 },
    };
    for (const Case& c : cases) {
        send(7, c.midi);
        EXPECT_EQ(box(7).state, c.state) << int(c.midi.message()[0]);
        if (c.state == PadObject::HIT) {
            // Strength moves only the upper half of the mix: velocity 127 gives 1.0, velocity 1
            // about 0.504, so even the softest hit is clearly lit.
            const QColor full = CommonUtil::mixColors(
                PadObject::IDLE_COLOR, PadObject::HIT_COLOR, 0.5f + 0.5f * c.strength);
            EXPECT_EQ(box(7).baseColor(), full) << int(c.midi.message()[0]);
        }
    }
    for (int other : { 0, 6, 8, 15 })
        EXPECT_EQ(box(other).state, PadObject::IDLE);
}

TEST_F(PadControllerObjectTest, clearPadResetsTextsButLeavesTheLight)
{
    grid.pad(3).labelText.setText("I");
    grid.pad(3).setOctave(5);
    grid.pad(4).labelText.setText("V");
    send(3, MidiEvent(0x90, 39, 100, 0));
    grid.clearPad(3);
    EXPECT_EQ(grid.pad(3).labelText.text(), "empty");
    EXPECT_EQ(grid.pad(3).octaveText.text(), "-");
    // Clearing is about the texts; a pad still held down stays lit until its release arrives.
    EXPECT_EQ(box(3).state, PadObject::HIT);
    EXPECT_EQ(grid.pad(4).labelText.text(), "V");

    grid.clearPads();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(grid.pad(i).labelText.text(), "empty") << i;
}

TEST(PadControllerObjectDeathTest, padIndexMustBeBelowSixteen)
{
    // The threadsafe style runs the death test in a freshly started process instead of continuing
    // from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PadControllerObject grid;
    EXPECT_DEATH(grid.pad(16),
        "pad/gfx/PadControllerObject.h.*PadTextObject& PadControllerObject::pad\\(int\\).*i < 16");
    // The expected message names clearPad itself, so it has to check the index on its own and not
    // leave that to pad().
    EXPECT_DEATH(grid.clearPad(16),
        "pad/gfx/PadControllerObject.cpp.*void PadControllerObject::clearPad\\(unsigned int\\).*i "
        "< 16");
}
