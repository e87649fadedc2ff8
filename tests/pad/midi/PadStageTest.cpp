#include "pad/midi/PadStage.h"

#include "RecordingStages.h"
#include "TestChords.h"
#include "TestKeyState.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using stages::Bytes;

// Sixteen empty pads on their first notes, 36 to 51, as the GUI publishes them.
std::vector<PadData> firstPads()
{
    std::vector<PadData> pads;
    for (unsigned int id = 0; id < 16; ++id) {
        pads.emplace_back(id);
        pads.back().inputNote(static_cast<int>(36 + id));
    }
    return pads;
}

// The pads stage alone: a stand-in for the chord stage after it and for the output, and its
// pad events read straight from its ring. No engine, no MIDI system. Pads 0 and 1 hold C E G and
// E G B in C major.
class PadStageTest : public testing::Test {
protected:
    PadStageTest()
    {
        resetKeyState();
        std::vector<PadData> pads = firstPads();
        pads[0].setChord(chordOf({ 1, 3, 5 }));
        pads[1].setChord(chordOf({ 3, 5, 7 }));
        stage = std::make_unique<PadStage>(PadTable::of(pads), chords, output, events, clock);
    }
    ~PadStageTest() override { resetKeyState(); }

    void input(const Bytes& bytes)
    {
        MidiEvent event(bytes.data(), bytes.size(), 0);
        stage->handleInput(event);
    }
    // The pad events since the last call, as "pad on" / "pad off".
    std::vector<std::string> shown()
    {
        std::vector<std::string> lines;
        PadNotice notice;
        while (events.pop(notice))
            lines.push_back(std::to_string(notice.pad)
                + ((notice.status & 0xF0) == 0x90 && notice.data2 != 0 ? " on" : " off"));
        return lines;
    }
    void key(unsigned int pad, std::uint32_t press)
    {
        MidiCommand command;
        command.kind = MidiCommand::PAD;
        command.id = static_cast<std::uint8_t>(pad);
        command.velocity = 100;
        command.press = press;
        stage->keyPressed(command);
    }

    stages::RecordingChords chords;
    stages::RecordingSender output;
    stages::ManualClock clock;
    PadEventQueue events;
    std::unique_ptr<PadStage> stage;
};

} // namespace

// Pad notes become their pad's chord, as the source of that pad; everything that is not the
// pads' passes to the output unchanged, but channel pressure and off-pad notes on channel 1.
TEST_F(PadStageTest, routesPadNotesToChordsAndTheRestToTheOutput)
{
    input({ 0x90, 36, 100 });
    input({ 0x90, 37, 90 });
    input({ 0x80, 36, 40 });
    input({ 0x90, 37, 0 });
    input({ 0x90, 52, 100 });
    // A velocity with its top bit set is no note, on a pad's note too.
    input({ 0x90, 38, 0x80 });
    input({ 0x90, 38, 0xD4 });
    input({ 0xD0, 64 });
    input({ 0x91, 36, 100 });
    input({ 0xB0, 7, 127 });
    input({ 0xF8 });
    EXPECT_EQ(chords.calls,
        std::vector<std::string>({ "sound 0 90/100: 60 64 67", "sound 1 90/90: 64 67 71",
            "release 0 80", "release 1 90" }));
    EXPECT_EQ(output.sent, std::vector<Bytes>({ { 0x91, 36, 100 }, { 0xB0, 7, 127 }, { 0xF8 } }));
    EXPECT_EQ(shown(), std::vector<std::string>({ "0 on", "1 on", "0 off", "1 off" }));
    EXPECT_EQ(stage->heldPads(), 0u);
}

// Each pad event carries the MIDI side's time of the message that played it, a keyboard hit's
// too: the GUI hears of it later, and places it by that time.
TEST_F(PadStageTest, padEventsCarryTheTimeOfTheirHit)
{
    clock.time = 1000;
    input({ 0x90, 36, 100 });
    clock.time = 5000000000ull;
    key(1, 1);
    clock.time = 5000000480ull;
    input({ 0x80, 36, 0 });
    std::vector<std::uint64_t> times;
    PadNotice notice;
    while (events.pop(notice))
        times.push_back(notice.time);
    EXPECT_EQ(times, std::vector<std::uint64_t>({ 1000, 5000000000ull, 5000000480ull }));
}

// A keyboard release ends the hit it belongs to and no later one, and one without a hit still
// tells the display (the pad's chord stage has nothing to turn off).
TEST_F(PadStageTest, aKeyboardReleaseEndsItsOwnHitOnly)
{
    key(0, 1);
    stage->releaseKey(0, 1);
    key(0, 2);
    // The release of hit 1 arrives after hit 2 played: the key is down again.
    stage->releaseKeys();
    EXPECT_EQ(stage->heldPads(), 1u);
    stage->releaseKey(0, 2);
    stage->releaseKeys();
    EXPECT_EQ(stage->heldPads(), 0u);
    stage->releaseKey(5, 0);
    stage->releaseKeys();
    EXPECT_EQ(chords.calls,
        std::vector<std::string>({ "sound 0 90/100: 60 64 67", "sound 0 90/100: 60 64 67",
            "release 0 80", "release 5 80" }));
    EXPECT_EQ(shown(), std::vector<std::string>({ "0 on", "0 on", "0 off", "5 off" }));
}

// Lost input: what the input held is released at once, and the old hold's own release, should
// it still come, is dropped; a keyboard hold is not the input's.
TEST_F(PadStageTest, lostInputReleasesWhatTheInputHeld)
{
    input({ 0x90, 36, 100 });
    key(1, 1);
    stage->inputLost();
    EXPECT_EQ(stage->heldPads(), 2u);
    input({ 0x80, 36, 0 });
    input({ 0x90, 36, 100 });
    EXPECT_EQ(chords.calls,
        std::vector<std::string>({ "sound 0 90/100: 60 64 67", "sound 1 90/100: 64 67 71",
            "release 0 80", "sound 0 90/100: 60 64 67" }));
}

// Tables come over in one step and go back to the GUI to be freed; a cycle frees none.
TEST_F(PadStageTest, publishedTablesAreTakenAtTheCycleAndHandedBack)
{
    for (int round = 0; round < 200; ++round) {
        std::vector<PadData> pads = firstPads();
        pads[0].setChord(chordOf({ static_cast<unsigned int>(1 + round % 7) }));
        stage->publish(PadTable::of(pads));
        // Only every fourth cycle hands back what it let go: the ring has room for that.
        stage->beginCycle();
        if (round % 4 == 0)
            stage->freeRetired();
    }
    input({ 0x90, 36, 100 });
    EXPECT_EQ(chords.calls.back(), "sound 0 90/100: 65");
    EXPECT_EQ(stage->leakedTables(), 0u);
}

// A pad plays from its own input note, as the table gives it: other notes on channel 1 are
// dropped. A release ends the pad its hit played, also when a table in between moved the notes.
TEST_F(PadStageTest, padsPlayFromTheirOwnInputNotes)
{
    std::vector<PadData> pads = firstPads();
    pads[0].setChord(chordOf({ 1, 3, 5 }));
    pads[1].setChord(chordOf({ 3, 5, 7 }));
    pads[0].inputNote(60);
    pads[1].inputNote(36);
    stage->publish(PadTable::of(pads));
    stage->beginCycle();
    input({ 0x90, 60, 100 });
    input({ 0x90, 37, 100 });
    input({ 0x90, 36, 100 });
    // Pad 0 moves to note 61 while held: note 60's release still ends it.
    pads[0].inputNote(61);
    stage->publish(PadTable::of(pads));
    stage->beginCycle();
    input({ 0x80, 60, 0 });
    input({ 0x80, 36, 0 });
    input({ 0x90, 61, 100 });
    EXPECT_EQ(chords.calls,
        std::vector<std::string>({ "sound 0 90/100: 60 64 67", "sound 1 90/100: 64 67 71",
            "release 0 80", "release 1 80", "sound 0 90/100: 60 64 67" }));
    EXPECT_TRUE(output.sent.empty());
    EXPECT_EQ(std::unique_ptr<PadTable>(PadTable::of(pads))->notes().count(), 16u);
}

// Sustain held in the program: while CC 64 on channel 1 is down, pad releases (from the
// controller and the keyboard) wait; when it comes up they all happen. A pad hit again while
// held back sounds its release first. Sustain on, CC 64 there is not passed on; off (and on
// other channels) it is, and turning it off lets go of what it held. A lost input lifts the
// pedal too.
TEST_F(PadStageTest, sustainHoldsReleasesUntilThePedalComesUp)
{
    input({ 0xB0, 64, 127 });
    stage->sustain(true);
    input({ 0x90, 36, 100 });
    input({ 0xB0, 64, 127 });
    input({ 0x80, 36, 0 });
    key(1, 1);
    stage->releaseKey(1, 1);
    stage->releaseKeys();
    EXPECT_EQ(stage->heldPads(), 0u) << "the display shows the pads let go";
    input({ 0x90, 36, 90 });
    input({ 0x80, 36, 0 });
    input({ 0xB1, 64, 0 });
    input({ 0xB0, 64, 0 });
    EXPECT_EQ(chords.calls,
        std::vector<std::string>({ "sound 0 90/100: 60 64 67", "sound 1 90/100: 64 67 71",
            "release 0", "sound 0 90/90: 60 64 67", "release 0", "release 1" }));
    EXPECT_EQ(output.sent, std::vector<Bytes>({ { 0xB0, 64, 127 }, { 0xB1, 64, 0 } }));

    chords.calls.clear();
    input({ 0x90, 37, 100 });
    input({ 0xB0, 64, 100 });
    input({ 0x80, 37, 0 });
    stage->sustain(false);
    input({ 0x90, 36, 100 });
    input({ 0xB0, 64, 127 });
    input({ 0x80, 36, 0 });
    stage->sustain(true);
    input({ 0x90, 37, 100 });
    input({ 0xB0, 64, 127 });
    input({ 0x80, 37, 0 });
    stage->inputLost();
    EXPECT_EQ(chords.calls,
        std::vector<std::string>({ "sound 1 90/100: 64 67 71", "release 1",
            "sound 0 90/100: 60 64 67", "release 0 80", "sound 1 90/100: 64 67 71", "release 1" }));
}

// The suggested chord's control holds its pad as the input does: a second press lets go of the
// first, the release ends it, a lost input too. Each hit carries its number.
TEST_F(PadStageTest, theSuggestedChordIsAHoldOfTheInput)
{
    stage->pressSuggested(0, 100, false);
    stage->pressSuggested(1, 80, false);
    stage->releaseSuggested();
    stage->releaseSuggested();
    stage->pressSuggested(0, 70, false);
    stage->inputLost();
    EXPECT_EQ(chords.calls,
        std::vector<std::string>(
            { "sound 0 90/100: 60 64 67", "release 0 80", "sound 1 90/80: 64 67 71", "release 1 80",
                "sound 0 90/70: 60 64 67", "release 0 80" }));
    EXPECT_EQ(stage->latestHit(), 3u);
    std::vector<std::uint32_t> hits;
    PadNotice notice;
    while (events.pop(notice))
        hits.push_back(notice.hit);
    EXPECT_EQ(hits, std::vector<std::uint32_t>({ 1, 0, 2, 0, 3, 0 }));
}
