// The voice-leading switch on the real window: L (auto-repeat ignored) and the checkable
// "Voice leading" item of the MIDI menu, which stays there however often the menu is rebuilt,
// turn it on and off for the pads; the console says so, the status line shows it, and the
// settings keep it for the next start, which applies it without a console line.
#include "app/Window.h"

#include "AppTestScene.h"
#include "AppTestSupport.h"
#include "TestChords.h"
#include "TestKeyState.h"
#include "app/MidiPortMenu.h"
#include "app/core/Settings.h"
#include "pad/controller/PadController.h"
#include "pad/midi/MidiRemapper.h"

#include <QAction>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void pressL(Window& window, bool autoRepeat = false)
{
    QKeyEvent event(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(&window, &event);
}

// Settings of the test's own, in a folder that goes with it.
class VoiceLeadingSwitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetKeyState();
        ASSERT_TRUE(home.isValid());
    }
    void TearDown() override { resetKeyState(); }

    QTemporaryDir home;
    apptest::ScopedVariable config { "XDG_CONFIG_HOME", home.path() };
};

// Pads 0 to 2 hold C E G, F A C and a lone C: the C, which sounds as itself whatever came before,
// then I and IV from the keyboard. What I and IV sound: led, G C E (nearest the C) and C F A (F A
// C an octave down would leave the range rule's reach); as voiced, C E G and F A C.
void fillPads(apptest::AppScene& app)
{
    for (Chord chord :
        { chordOf({ 1, 3, 5 }, 4, "I"), chordOf({ 4, 6, 8 }, 4, "IV"), chordOf({ 1 }, 4, "i") })
        app.pads.addChord(chord);
}

std::vector<Bytes> playIThenIV(apptest::AppScene& app)
{
    std::vector<Bytes> ons;
    app.engine.sendHook([&ons](const MidiEvent& event) {
        if (event.message().size() == 3 && event.message()[0] == 0x90)
            ons.push_back(event.message());
    });
    for (unsigned int pad : { 2u, 0u, 1u }) {
        app.window.pressPad(pad);
        app.window.releasePad(pad);
    }
    app.engine.sendHook(nullptr);
    EXPECT_EQ(ons.front(), (Bytes { 0x90, 60, 100 }));
    ons.erase(ons.begin());
    return ons;
}

const std::vector<Bytes> LED { { 0x90, 55, 100 }, { 0x90, 60, 100 }, { 0x90, 64, 100 },
    { 0x90, 60, 100 }, { 0x90, 65, 100 }, { 0x90, 69, 100 } };
const std::vector<Bytes> AS_VOICED { { 0x90, 60, 100 }, { 0x90, 64, 100 }, { 0x90, 67, 100 },
    { 0x90, 65, 100 }, { 0x90, 69, 100 }, { 0x90, 72, 100 } };

} // namespace

TEST_F(VoiceLeadingSwitch, LAndTheMenuItemTurnItOnAndOffAndSayIt)
{
    apptest::AppScene app;
    Settings settings;
    app.window.settings(&settings);
    fillPads(app);
    QAction* item = app.window.voiceLeadingAction();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Voice leading"));
    EXPECT_TRUE(item->isCheckable());
    app.window.midiMenu()->refresh();
    app.window.midiMenu()->refresh();
    EXPECT_TRUE(app.window.midiMenu()->actions().contains(item));
    EXPECT_TRUE(app.window.midiMenu()->actions().contains(app.window.panicAction()));

    struct Step {
        const char* what;
        std::function<void()> act;
        const char* console;
        bool on;
        const char* status;
    };
    const Step steps[] = {
        { "L", [&] { pressL(app.window); }, "Voice leading: on\n", true, "Edit    Voice leading" },
        { "L repeated", [&] { pressL(app.window, true); }, "", true, "Edit    Voice leading" },
        { "Space", [&] { app.window.setPlayMode(true); }, "", true, "Play    Voice leading" },
        { "menu", [&] { item->trigger(); }, "Voice leading: off\n", false, "Play" },
        { "menu", [&] { item->trigger(); }, "Voice leading: on\n", true, "Play    Voice leading" },
        { "L", [&] { pressL(app.window); }, "Voice leading: off\n", false, "Play" },
        { "Space", [&] { app.window.setPlayMode(false); }, "", false, "Edit" },
        { "L", [&] { pressL(app.window); }, "Voice leading: on\n", true, "Edit    Voice leading" },
    };
    for (const Step& step : steps) {
        testing::internal::CaptureStdout();
        step.act();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), step.console) << step.what;
        EXPECT_EQ(app.window.voiceLeading(), step.on) << step.what;
        EXPECT_EQ(item->isChecked(), step.on) << step.what;
        EXPECT_EQ(app.pads.remapper().voiceLeading(), step.on) << step.what;
        EXPECT_EQ(settings.voiceLeading(), step.on) << step.what;
        EXPECT_EQ(app.window.statusText(), step.status) << step.what;
        // Each pad's chord voiced close to the chord before, or as it is.
        EXPECT_EQ(playIThenIV(app), step.on ? LED : AS_VOICED) << step.what;
    }
}

// The next start: the switch as the settings keep it, applied before the window shows and
// without a console line; the pads lead from the first hit on.
TEST_F(VoiceLeadingSwitch, TheNextStartRestoresItQuietly)
{
    for (bool kept : { true, false }) {
        {
            Settings earlier;
            earlier.voiceLeading(kept);
        }
        apptest::AppScene app;
        fillPads(app);
        Settings settings;
        app.window.settings(&settings);
        testing::internal::CaptureStdout();
        app.window.restoreSettings();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << kept;
        EXPECT_EQ(app.window.voiceLeading(), kept);
        EXPECT_EQ(app.window.voiceLeadingAction()->isChecked(), kept);
        EXPECT_EQ(app.window.statusText(), kept ? "Edit    Voice leading" : "Edit");
        EXPECT_EQ(playIThenIV(app), kept ? LED : AS_VOICED) << kept;
    }
}
