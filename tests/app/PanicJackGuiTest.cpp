// Panic on the real window and a real synthesiser port: Pause (or "All notes off" in the MIDI
// menu, put back whenever the menu is rebuilt) turns off the chord held from the keyboard, and
// the all-notes-off on every channel stops a note that another sender holds on the same
// synthesiser. The held pad's release then sends nothing.
#include "app/MidiPortMenu.h"
#include "app/Window.h"

#include "AppTestSupport.h"
#include "JackMidiFixture.h"
#include "JackTestServer.h"
#include "TestKeyState.h"
#include "midi/MidiEngine.h"
#include "music/Chord.h"
#include "pad/controller/PadController.h"
#include "pad/midi/MidiRemapper.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <map>

namespace {

using Bytes = JackMidiFixture::Bytes;

// A synthesiser's notes after what it heard, all notes off and all sound off included.
int sounding(const std::vector<JackMidiSink::Message>& heard)
{
    std::map<int, int> on;
    for (const JackMidiSink::Message& m : heard) {
        const Bytes& b = m.bytes;
        if (b.size() < 3)
            continue;
        const int channel = b[0] & 0x0F;
        if ((b[0] & 0xF0) == 0x90 && b[2] > 0)
            on[channel * 128 + b[1]] = 1;
        else if ((b[0] & 0xF0) == 0x80 || (b[0] & 0xF0) == 0x90)
            on[channel * 128 + b[1]] = 0;
        else if ((b[0] & 0xF0) == 0xB0 && (b[1] == 0x7B || b[1] == 0x78))
            for (int note = 0; note < 128; ++note)
                on[channel * 128 + note] = 0;
    }
    int count = 0;
    for (const auto& [key, value] : on)
        count += value;
    return count;
}

} // namespace

TEST(PanicOnJack, StopsOurNotesAndThoseAnotherSenderHolds)
{
    PALLOMEX_REQUIRE_JACK();
    resetKeyState();
    JackMidiFixture jack;
    JackMidiSource other("Other Sender");
    ASSERT_TRUE(JackTestServer::connect(other.fullName(), jack.synth().fullName()));
    MidiEngine engine;
    engine.initialize();
    PadController padController(engine);
    Window window;
    window.padController(&padController);
    Chord triad;
    for (unsigned int degree : { 1u, 3u, 5u })
        triad.addScaleValue(degree);
    padController.remapper().setPadChord(0, triad);
    ASSERT_TRUE(jack.warmUp());

    // The action stays in the MIDI menu however often it is rebuilt.
    window.midiMenu()->refresh();
    window.midiMenu()->refresh();
    EXPECT_TRUE(window.midiMenu()->actions().contains(window.panicAction()));
    EXPECT_EQ(window.panicAction()->text(), QStringLiteral("All notes off"));

    for (const char* way : { "Pause", "menu" }) {
        SCOPED_TRACE(way);
        jack.synth().clear();
        other.send({ 0x95, 70, 80 });
        apptest::sendKey(window, true, Qt::Key_C);
        ASSERT_TRUE(jack.synth().waitForCount(4));
        EXPECT_EQ(sounding(jack.synth().messages()), 4);
        testing::internal::CaptureStdout();
        if (std::string(way) == "Pause") {
            apptest::sendKey(window, true, Qt::Key_Pause);
            apptest::sendKey(window, true, Qt::Key_Pause, Qt::NoModifier, true);
        } else {
            window.panicAction()->trigger();
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "All notes off\n");
        // Three note-offs, then three controllers on each of the 16 channels: once, the
        // auto-repeated Pause does nothing.
        ASSERT_TRUE(jack.synth().waitForCount(4 + 3 + 48));
        EXPECT_EQ(sounding(jack.synth().messages()), 0);
        apptest::sendKey(window, false, Qt::Key_C);
        // Up to a marker after the release: what came before, and nothing more.
        EXPECT_EQ(jack.exchange({}).size(), 4u + 3 + 48) << "the forgotten pad's release sent";
    }
    engine.closeInput();
    resetKeyState();
}
