// Auditions on a real synthesiser port of the test JACK server, with the pads played from a real
// controller port: every row of the library sounds its notes, and auditions and held pads share
// the notes so that neither cuts the other and nothing is left sounding.
#include "select/ChordSelector.h"

#include "ChordLibraryTable.h"
#include "JackMidiFixture.h"
#include "JackTestServer.h"
#include "SelectTestSupport.h"
#include "TestChords.h"
#include "TestKeyState.h"
#include "key/KeyState.h"
#include "midi/MidiEngine.h"
#include "midi/NoteTracker.h"
#include "pad/controller/PadController.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using selecttest::noteOffs;
using selecttest::noteOns;

namespace {

using Bytes = JackMidiFixture::Bytes;

// The program's own wiring: engine on the fixture's ports, pad controller, selector on the
// remapper's note account. Pad 0 holds the I triad.
class ChordSelectorJackTest : public testing::Test {
protected:
    // The engine comes before the pad controller and the selector, which are built on it, and the
    // selector needs the controller's remapper. The warm-up comes last: if it fails, the fatal
    // assertion keeps the test body from running, though TearDown() still runs.
    void SetUp() override
    {
        PALLOMEX_REQUIRE_JACK();
        resetKeyState();
        jack = std::make_unique<JackMidiFixture>();
        engine = std::make_unique<MidiEngine>();
        engine->initialize();
        pads = std::make_unique<PadController>(*engine);
        selector = std::make_unique<ChordSelector>(*engine, pads->remapper());
        Chord triad = chordOf({ 1, 3, 5 }, 4, "I");
        pads->remapper().setPadChord(0, triad);
        ASSERT_TRUE(jack->warmUp()) << "the synthesiser port hears nothing from the engine";
    }
    // Closes the input before anything goes, then destroys users before what they use: selector,
    // pads, engine, ports. TearDown() also runs when SetUp() ended early, so the engine may still
    // be null.
    void TearDown() override
    {
        if (engine)
            engine->closeInput();
        selector.reset();
        pads.reset();
        engine.reset();
        jack.reset();
        resetKeyState();
    }

    // The key state keeps its listeners for ever, so the test tells the pads itself.
    std::function<void()> key(int k)
    {
        // The key changes when the returned function is called, not when the table is built, so k
        // is captured by value.
        return [this, k] {
            KeyState::INSTANCE()->key(k);
            pads->handleKeyStateChanged();
        };
    }

    // Asks the note account that pads and auditions share, so true means neither holds a note.
    bool silent()
    {
        pads->remapper().sync();
        return pads->remapper().noteTracker().silent();
    }

    std::unique_ptr<JackMidiFixture> jack;
    std::unique_ptr<MidiEngine> engine;
    std::unique_ptr<PadController> pads;
    std::unique_ptr<ChordSelector> selector;
};

} // namespace

TEST_F(ChordSelectorJackTest, everyRowSoundsItsNotesInAHarmonicMinor)
{
    // Key 9 is A, counting semitones up from C as 0, which is what the table's notes are written
    // for.
    KeyState::INSTANCE()->key(9);
    KeyState::INSTANCE()->mode(MINOR_H);
    for (const selecttest::LibraryRow& row : selecttest::LIBRARY) {
        selector->selectColumn(row.column);
        selector->currentColumn()->selectChord(row.row);
        const std::string where = std::string(selecttest::COLUMN_TITLES[row.column]) + " row "
            + std::to_string(row.row);
        selector->play();
        EXPECT_EQ(jack->exchange({}), noteOns(row.notesInAHarmonicMinor)) << where;
        selector->stop();
        EXPECT_EQ(jack->exchange({}), noteOffs(row.notesInAHarmonicMinor)) << where;
    }
    EXPECT_TRUE(silent());
}

// Step by step what the synthesiser hears while a controller pad (pad 0, C E G in C major) and
// auditions of the Triad column overlap.
TEST_F(ChordSelectorJackTest, auditionsAndHeldPadsShareNotesAndLeaveNothingSounding)
{
    // Note-on for note 36 with velocity 100, and its note-off with release velocity 64. Note 36
    // plays pad 0 in the scenarios below.
    const Bytes hit = { 0x90, 36, 100 };
    const Bytes release = { 0x80, 36, 64 };
    // Note-offs caused by releasing the pad, with the same 64 as the release message. Which list a
    // step expects depends on who lets go last: the pad gives padOffs(), an audition noteOffs().
    const auto padOffs = [](std::vector<int> notes) {
        std::vector<Bytes> out;
        for (int n : notes)
            out.push_back({ 0x80, static_cast<unsigned char>(n), 64 });
        return out;
    };
    // A step does its gui action first, if it has one, then sends the controller bytes; heard is
    // the complete output expected from both, and an empty list means the step must send nothing.
    struct Step {
        const char* name;
        std::function<void()> gui;
        std::vector<Bytes> controller;
        std::vector<Bytes> heard;
    };
    const auto play = [&](unsigned int row) {
        return [this, row] {
            selector->currentColumn()->selectChord(row);
            selector->play();
        };
    };
    const auto stop = [this] { selector->stop(); };
    // The scenarios run on one fixture, one after the other, so each must end with nothing held
    // and, after a key change, back in C.
    struct Scenario {
        const char* name;
        std::vector<Step> steps;
    };
    // A note is switched on by its first holder and off by its last. In "shared E and G" III
    // sounds 64, 67, 71, the pad adds just 60, stopping ends just 71, and the release ends 60, 64,
    // 67. Note-offs go to the notes that were started, whatever the key is by then: an audition
    // begun in C ends 60, 64, 67 in D.
    const Scenario scenarios[] = {
        { "same notes, audition ends first",
            { { "pad hit", {}, { hit }, noteOns({ 60, 64, 67 }) },
                { "I auditioned", play(0), {}, {} }, { "audition stopped", stop, {}, {} },
                { "pad released", {}, { release }, padOffs({ 60, 64, 67 }) } } },
        { "same notes, pad released first",
            { { "pad hit", {}, { hit }, noteOns({ 60, 64, 67 }) },
                { "I auditioned", play(0), {}, {} }, { "pad released", {}, { release }, {} },
                { "audition stopped", stop, {}, noteOffs({ 60, 64, 67 }) } } },
        { "shared E and G",
            { { "III auditioned", play(2), {}, noteOns({ 64, 67, 71 }) },
                { "pad hit", {}, { hit }, noteOns({ 60 }) },
                { "audition stopped", stop, {}, noteOffs({ 71 }) },
                { "pad released", {}, { release }, padOffs({ 60, 64, 67 }) } } },
        { "key change during an audition",
            { { "I auditioned in C", play(0), {}, noteOns({ 60, 64, 67 }) },
                { "key D", key(2), {}, {} },
                { "pad hit in D", {}, { hit }, noteOns({ 62, 66, 69 }) },
                { "audition stopped", stop, {}, noteOffs({ 60, 64, 67 }) },
                { "pad released", {}, { release }, padOffs({ 62, 66, 69 }) },
                { "key C", key(0), {}, {} } } },
        { "key change while a pad is held",
            { { "pad hit in C", {}, { hit }, noteOns({ 60, 64, 67 }) }, { "key E", key(4), {}, {} },
                { "III auditioned in E", play(2), {}, noteOns({ 68, 71, 75 }) },
                { "pad released", {}, { release }, padOffs({ 60, 64, 67 }) },
                { "key C", key(0), {}, {} },
                { "audition stopped", stop, {}, noteOffs({ 68, 71, 75 }) } } },
        { "a second play ends the first",
            { { "pad hit", {}, { hit }, noteOns({ 60, 64, 67 }) },
                { "I auditioned", play(0), {}, {} },
                { "II auditioned", play(1), {}, noteOns({ 62, 65, 69 }) },
                { "next row ends II", [this] { selector->next(); }, {}, noteOffs({ 62, 65, 69 }) },
                { "III played", [this] { selector->play(); }, {}, noteOns({ 71 }) },
                { "III played again", [this] { selector->play(); }, {},
                    [] {
                        // Playing III again ends the running audition before it starts the new
                        // one, so 71 goes off and on. Its 64 and 67 are held by the pad and bring
                        // no message.
                        std::vector<Bytes> b = noteOffs({ 71 });
                        b.push_back({ 0x90, 71, 100 });
                        return b;
                    }() },
                { "pad released", {}, { release }, padOffs({ 60 }) },
                { "audition stopped", stop, {}, noteOffs({ 64, 67, 71 }) } } },
    };
    for (const Scenario& s : scenarios) {
        for (const Step& step : s.steps) {
            // Steps written with {} hold an empty std::function, and calling one would throw.
            if (step.gui)
                step.gui();
            EXPECT_EQ(jack->exchange(step.controller), step.heard) << s.name << ": " << step.name;
        }
        EXPECT_TRUE(silent()) << s.name;
    }
}
