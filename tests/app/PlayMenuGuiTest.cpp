// The play styles on the real window: S and Shift+S, K, 7 and 8 (Shift: by 10), 9 and 0 and Tab,
// and the "Play" menu's items, say each change on the console and in the status line; the
// settings keep the tempo and the velocity curve; the pad set counts as changed when a value its
// file keeps changes; and what the MIDI side changes by itself (MIDI clock) shows at the next
// tick. The MIDI side runs on this thread with a stand-in clock.
#include "app/PlayMenu.h"

#include "AppTestScene.h"
#include "AppTestSupport.h"
#include "RecordingStages.h"
#include "TestChords.h"
#include "TestKeyState.h"
#include "app/Window.h"
#include "app/core/Settings.h"
#include "app/file/PadSetFile.h"
#include "pad/midi/MidiRemapper.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

namespace {

using Style = PlaySettings::Style;

// Sends the press and its release as a pair, so no key stays held between steps. The auto-repeat
// flag goes on both events; the Shift variants pass the key that the shifted press yields, such as
// Asterisk for Shift+8.
void press(Window& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
    bool autoRepeat = false)
{
    apptest::sendKey(window, true, key, modifiers, autoRepeat);
    apptest::sendKey(window, false, key, modifiers, autoRepeat);
}

// A fresh scene for each test, with its settings in a temporary folder and its MIDI side on the
// stepping clock. The members' order matters: they are destroyed from the last to the first, so
// the clock and the folder outlive the scene and the settings.
class PlayMenuKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetKeyState();
        ASSERT_TRUE(home.isValid());
        // An unset variable leaves configHome empty, and TearDown takes empty to mean "remove it
        // again".
        if (const char* was = std::getenv("XDG_CONFIG_HOME"))
            configHome = was;
        // Must come before the Settings object is built, or the tests would read and write the
        // user's own settings.
        setenv("XDG_CONFIG_HOME", home.path().toUtf8().constData(), 1);
        app = std::make_unique<apptest::AppScene>();
        // The engine gets a pointer to the fixture's clock, so the clock has to live as long as
        // the scene does.
        app->engine.standInClock(&clock);
        settings = std::make_unique<Settings>();
        app->window.settings(settings.get());
        // Comes after the window has its settings, since restore() takes the kept tempo and
        // velocity curve from them.
        app->window.playMenu()->restore();
    }
    void TearDown() override
    {
        // The scene goes first, while the settings its window points to still exist and the
        // environment is still the test's own.
        app.reset();
        if (configHome.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
        resetKeyState();
    }
    // What the action printed on the console.
    std::string console(const std::function<void()>& act)
    {
        // Google Test allows one capture of stdout at a time, so act must not call console()
        // itself. Only what is printed before act returns is caught.
        testing::internal::CaptureStdout();
        act();
        return testing::internal::GetCapturedStdout();
    }
    std::string status() const { return app->window.status().text(); }
    // Returns a copy of the state at this moment; call it again after each key rather than keeping
    // the result.
    PlayState playing() { return app->pads.remapper().play().state(); }

    QTemporaryDir home;
    std::string configHome;
    stages::SteppingClock clock;
    std::unique_ptr<apptest::AppScene> app;
    std::unique_ptr<Settings> settings;
};

} // namespace

// The steps are one chain: each starts from the style, rate, latch and tempo the one before left,
// so adding, removing or moving a step changes what the later ones must expect.
TEST_F(PlayMenuKeys, EachKeySaysWhatItChangedOnTheConsoleAndInTheStatusLine)
{
    Window& w = app->window;
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* console;
        const char* status;
    };
    const Step steps[] = {
        { "S", [&] { press(w, Qt::Key_S); }, "Play style: Strum up\n", "Edit    Strum up 25 ms" },
        { "S on auto-repeat acts too", [&] { press(w, Qt::Key_S, Qt::NoModifier, true); },
            "Play style: Strum down\n", "Edit    Strum down 25 ms" },
        { "0 lengthens the step", [&] { press(w, Qt::Key_0); }, "Strum step: 30 ms\n",
            "Edit    Strum down 30 ms" },
        { "9 shortens it",
            [&] {
                // Each press takes 5 ms off and prints its own line: 30 to 25, then 25 to 20.
                press(w, Qt::Key_9);
                press(w, Qt::Key_9);
            },
            "Strum step: 25 ms\nStrum step: 20 ms\n", "Edit    Strum down 20 ms" },
        { "Shift+S goes back, wrapping", [&] { press(w, Qt::Key_S, Qt::ShiftModifier); },
            "Play style: Strum up\n", "Edit    Strum up 20 ms" },
        { "",
            [&] {
                // From Strum up, three steps lead through Strum down and Strum alternate to Arp
                // up. The tempo joins the status line here, as it shows only with the arpeggio
                // styles.
                for (int i = 0; i < 3; ++i)
                    press(w, Qt::Key_S);
            },
            "Play style: Strum down\nPlay style: Strum alternate\nPlay style: Arp up\n",
            "Edit    Arp up 1/8    \u2669 120 internal" },
        { "9 on an arpeggio: the next shorter rate", [&] { press(w, Qt::Key_9); },
            "Arpeggio rate: 1/8T\n", "Edit    Arp up 1/8T    \u2669 120 internal" },
        { "0: the next longer one, twice, at the end stays",
            [&] {
                // The rate stands at 1/8T: the first press gives 1/8, the second 1/4, and the
                // third finds no longer rate and prints nothing, hence two lines for three
                // presses.
                for (int i = 0; i < 3; ++i)
                    press(w, Qt::Key_0);
            },
            "Arpeggio rate: 1/8\nArpeggio rate: 1/4\n",
            "Edit    Arp up 1/4    \u2669 120 internal" },
        { "K", [&] { press(w, Qt::Key_K); }, "Latch: on\n",
            "Edit    Arp up 1/4    Latch    \u2669 120 internal" },
        { "K on auto-repeat does nothing", [&] { press(w, Qt::Key_K, Qt::NoModifier, true); }, "",
            "Edit    Arp up 1/4    Latch    \u2669 120 internal" },
        { "8, Shift+8",
            [&] {
                // 120 + 1 = 121, then 121 + 10 = 131 with Shift.
                press(w, Qt::Key_8);
                press(w, Qt::Key_Asterisk, Qt::ShiftModifier);
            },
            "Tempo: 121 BPM\nTempo: 131 BPM\n",
            "Edit    Arp up 1/4    Latch    \u2669 131 internal" },
        { "7, Shift+7 (also as 7 with Shift)",
            [&] {
                // 131 - 1 = 130, then twice 10 less: 120 and 110. Both forms of a shifted 7 have
                // to count as the large step.
                press(w, Qt::Key_7);
                press(w, Qt::Key_Ampersand, Qt::ShiftModifier);
                press(w, Qt::Key_7, Qt::ShiftModifier);
            },
            "Tempo: 130 BPM\nTempo: 120 BPM\nTempo: 110 BPM\n",
            "Edit    Arp up 1/4    Latch    \u2669 110 internal" },
        { "K again", [&] { press(w, Qt::Key_K); }, "Latch: off\n",
            "Edit    Arp up 1/4    \u2669 110 internal" },
        { "S to block: no style field, no tempo",
            [&] {
                // From Arp up through Arp down and Arp up-down back to Block, which closes the
                // circle of seven styles.
                for (int i = 0; i < 3; ++i)
                    press(w, Qt::Key_S);
            },
            "Play style: Arp down\nPlay style: Arp up-down\nPlay style: Block\n", "Edit" },
        { "9 and 0 on block: nothing",
            [&] {
                press(w, Qt::Key_9);
                press(w, Qt::Key_0);
            },
            "", "Edit" },
        { "Control+9 is not 9", [&] { press(w, Qt::Key_9, Qt::ControlModifier); }, "", "Edit" },
    };
    for (const Step& step : steps) {
        // The action runs inside console(), so this check has to come before the one on the status
        // line.
        EXPECT_EQ(console(step.act), step.console) << step.what;
        EXPECT_EQ(status(), step.status) << step.what;
    }
    // The rate set on the arpeggio outlasts the change to Block, though the status line no longer
    // shows it.
    EXPECT_EQ(playing().settings.rate, PlaySettings::Rate::QUARTER);
    // Tempos are held in hundredths of a BPM: 11000 is 110 BPM.
    EXPECT_EQ(playing().internalTempo, 11000u);
}

TEST_F(PlayMenuKeys, TheTempoStaysWithinItsRangeAndTheSettingsKeepIt)
{
    Window& w = app->window;
    // 120 + 30 * 10 would be 420, so the last presses run into the upper limit of 300.
    for (int i = 0; i < 30; ++i)
        press(w, Qt::Key_Asterisk, Qt::ShiftModifier);
    EXPECT_EQ(playing().internalTempo, 30000u);
    EXPECT_EQ(console([&] { press(w, Qt::Key_8); }), "") << "already at 300";
    // 300 - 30 * 10 would be 0; the tempo stops at 20 instead, and the single step after it gives
    // 21.
    for (int i = 0; i < 30; ++i)
        press(w, Qt::Key_Ampersand, Qt::ShiftModifier);
    EXPECT_EQ(playing().internalTempo, 2000u);
    press(w, Qt::Key_8);
    // Read through a newly built Settings, so the value must have left the fixture's own object.
    EXPECT_EQ(Settings().tempo(), 2100u);
    app->window.playMenu()->velocityCurve(VelocityCurve::Kind::HARD);
    EXPECT_EQ(Settings().velocityCurve(), VelocityCurve::Kind::HARD);

    // The next start: as kept, without a console line.
    app.reset();
    // The old scene is already gone; assigning without the reset would build the new one while the
    // old still lived.
    app = std::make_unique<apptest::AppScene>();
    app->window.settings(settings.get());
    EXPECT_EQ(console([&] { app->window.playMenu()->restore(); }), "");
    EXPECT_EQ(playing().internalTempo, 2100u);
    EXPECT_EQ(app->pads.remapper().play().velocityCurve(), VelocityCurve::Kind::HARD);
}

// Tab taps the tempo, and never moves the keyboard focus: the window keeps it, and the keys
// still play the pads.
TEST_F(PlayMenuKeys, TabTapsTheTempoAndTheFocusStaysWithTheWindow)
{
    Window& w = app->window;
    ASSERT_TRUE(apptest::showExposed(w));
    w.activateWindow();
    w.setFocus();
    // The window system grants focus some time after the request, so wait for it before the checks
    // that rely on it.
    ASSERT_TRUE(apptest::waitUntil([&] { return QApplication::focusWidget() == &w; }, 5000));
    EXPECT_EQ(console([&] { press(w, Qt::Key_Tab); }), "") << "one tap is no tempo yet";
    const std::string said = console([&] { press(w, Qt::Key_Tab); });
    // The tempo depends on the time between the two taps, so only the start of the line is fixed.
    EXPECT_EQ(said.rfind("Tempo: ", 0), 0u) << said;
    EXPECT_NE(playing().internalTempo, 12000u);
    EXPECT_EQ(console([&] { press(w, Qt::Key_Tab, Qt::NoModifier, true); }), "")
        << "an auto-repeated Tab is no tap";
    EXPECT_EQ(QApplication::focusWidget(), &w);
    // A real Tab press through the window's event handling, focus chain and all.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // QWidget's event handling tries to move the focus on Tab before it calls the key handler, so
    // this is where the focus could be lost.
    QApplication::sendEvent(QApplication::focusWidget(), &tab);
    EXPECT_EQ(QApplication::focusWidget(), &w);
}

TEST_F(PlayMenuKeys, TheMenuHoldsEveryChoiceAndShowsWhatPlays)
{
    PlayMenu* menu = app->window.playMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(app->window.menuBar()->actions().contains(menu->menuAction()));
    EXPECT_EQ(menu->title(), QStringLiteral("&Play"));
    EXPECT_TRUE(menu->styleAction(Style::BLOCK)->isChecked());
    EXPECT_EQ(console([&] { menu->styleAction(Style::ARP_UPDOWN)->trigger(); }),
        "Play style: Arp up-down\n");
    EXPECT_TRUE(menu->styleAction(Style::ARP_UPDOWN)->isChecked());
    EXPECT_FALSE(menu->styleAction(Style::BLOCK)->isChecked());
    EXPECT_EQ(console([&] { menu->latchAction()->trigger(); }), "Latch: on\n");
    EXPECT_TRUE(menu->latchAction()->isChecked());
    EXPECT_EQ(menu->tempoAction()->text(), QStringLiteral("Tempo: 120 BPM..."));

    // Every submenu's items by their text.
    std::map<QString, QStringList> items;
    for (QAction* action : menu->actions())
        if (action->menu())
            for (QAction* item : action->menu()->actions())
                items[action->text()].push_back(item->text());
    // Checked before the lookups below, because operator[] on the map would add an entry for a
    // missing submenu.
    EXPECT_EQ(items.size(), 5u);
    EXPECT_EQ(items[QStringLiteral("Strum step")].size(), 21);
    // The text after the tab character is what Qt shows in the shortcut column; it is part of the
    // key here.
    EXPECT_EQ(items[QStringLiteral("Arpeggio rate\t9, 0")],
        QStringList({ "1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32" }));
    EXPECT_EQ(items[QStringLiteral("Arpeggio gate")].size(), 10);
    EXPECT_EQ(items[QStringLiteral("Arpeggio octaves")], QStringList({ "1", "2", "3" }));
    EXPECT_EQ(items[QStringLiteral("Velocity curve")],
        QStringList({ "Linear", "Soft", "Hard", "Fixed" }));
    // The map holds only texts, so the submenu is looked up again for an action to trigger; index
    // 2 is the third item, "3".
    for (QAction* action : menu->actions()) {
        if (!action->menu() || action->text() != QStringLiteral("Arpeggio octaves"))
            continue;
        EXPECT_EQ(
            console([&] { action->menu()->actions().at(2)->trigger(); }), "Arpeggio octaves: 3\n");
        EXPECT_TRUE(action->menu()->actions().at(2)->isChecked());
    }
    EXPECT_EQ(playing().settings.octaves, 3u);
    EXPECT_EQ(console([&] { menu->tapAction()->trigger(); }), "");
}

// The style is the pad set's: a change marks it as changed, a save or a load clears that, and a
// load brings its file's style without a console line.
TEST_F(PlayMenuKeys, AStyleChangeChangesThePadSetAndALoadBringsItsOwn)
{
    Window& w = app->window;
    Chord triad = chordOf({ 1, 3, 5 }, 4, "I");
    app->pads.addChord(triad);
    const QString file = home.filePath("styled.xml");
    ASSERT_TRUE(PadSetFile::save(app->pads.remapper(), file));
    // Opening the file just saved makes it the state that later changes are measured against.
    ASSERT_TRUE(w.openPadSet(file));
    EXPECT_FALSE(w.padSetModified());
    press(w, Qt::Key_K);
    EXPECT_FALSE(w.padSetModified()) << "the latch is not the pad set's";
    press(w, Qt::Key_8);
    EXPECT_FALSE(w.padSetModified()) << "nor is the tempo";
    press(w, Qt::Key_S);
    EXPECT_TRUE(w.padSetModified());
    ASSERT_TRUE(PadSetFile::save(app->pads.remapper(), file));
    // One step past the saved Strum up, so the load below has a different style to replace.
    press(w, Qt::Key_S);
    EXPECT_EQ(playing().settings.style, Style::STRUM_DOWN);
    EXPECT_EQ(console([&] { EXPECT_TRUE(w.openPadSet(file)); }), "");
    EXPECT_FALSE(w.padSetModified());
    EXPECT_EQ(playing().settings.style, Style::STRUM_UP);
    // The latch turned on earlier survives the load, since the file does not carry it.
    EXPECT_EQ(status(), "Edit    Strum up 25 ms    Latch");
    EXPECT_TRUE(w.playMenu()->styleAction(Style::STRUM_UP)->isChecked());
}

// MIDI clock on the input: the tempo follows it, the status line and the console say so at the
// next tick, and when it stops the internal tempo takes over at the last measured.
TEST_F(PlayMenuKeys, WhatTheMidiSideChangesByItselfShowsAtTheNextTick)
{
    Window& w = app->window;
    // One step back from Block wraps to Arp up-down, a style whose status line shows the tempo.
    press(w, Qt::Key_S, Qt::ShiftModifier);
    MidiRemapper& remapper = app->pads.remapper();
    // 0xF8 is the MIDI timing clock, sent 24 times per quarter note; it has no data bytes.
    MidiEvent tick(0xF8, -1, -1, 0);
    for (int i = 0; i < 30; ++i) {
        // Ticks 1225 frames apart make a quarter note of 24 * 1225 = 29400 frames; at 48000 frames
        // a second that is 2880000 / 29400 = 97.96 BPM. The clock is moved before the cycle
        // begins, so each tick gets its own time.
        clock.cycle(static_cast<std::uint64_t>(i) * 1225, 1);
        remapper.beginCycle();
        remapper.handleMidiMessage(tick);
        remapper.endCycle();
    }
    const std::string said = console([&] { w.playMenu()->update(); });
    EXPECT_EQ(said, "Tempo: following MIDI clock\n");
    EXPECT_EQ(status(), "Edit    Arp up-down 1/8    \u2669 98.0 MIDI clock");
    // The last tick came at frame 29 * 1225; 24000 frames later, half a second at that rate, a
    // cycle without a tick is enough to count the clock as stopped.
    clock.cycle(29 * 1225 + 24000, 1);
    remapper.beginCycle();
    remapper.endCycle();
    EXPECT_EQ(console([&] { w.playMenu()->update(); }), "Tempo: 98 BPM\n");
    EXPECT_EQ(status(), "Edit    Arp up-down 1/8    \u2669 98 internal");
    // The console and status line round to 98, but the settings keep the measured 97.96.
    EXPECT_EQ(Settings().tempo(), 9796u);
}
