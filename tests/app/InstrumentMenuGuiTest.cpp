// An instrument to pick: the MIDI menu's "Instrument" submenu lists the 128 General MIDI programs
// by name in their 16 families; a pick sends a program change on the output channel, is kept in
// the settings and sent again at the next start; "Output channel" (1 to 16, 1 until changed) is
// kept too.
#include "app/InstrumentMenu.h"

#include "AppTestScene.h"
#include "AppTestSupport.h"
#include "TestKeyState.h"
#include "app/MidiPortMenu.h"
#include "app/core/Settings.h"

#include <QActionGroup>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Each test gets its own empty settings directory, so nothing picked in one run, or by the person
// running it, reaches another.
class Instrument : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetKeyState();
        ASSERT_TRUE(home.isValid());
    }
    // What the output was handed while act ran, program changes only.
    std::vector<Bytes> programChanges(apptest::AppScene& app, const std::function<void()>& act)
    {
        // The hook writes into this local by reference, so it has to be taken off the engine
        // before the return.
        std::vector<Bytes> sent;
        app.engine.sendHook([&sent](const MidiEvent& event) {
            // The mask drops the channel nibble: 0xC0 and 0xC9 both pass, a note-on such as 0x90
            // does not. The emptiness test must come first, as it guards the index.
            if (!event.message().empty() && (event.message()[0] & 0xF0) == 0xC0)
                sent.push_back(event.message());
        });
        act();
        // Synced while the hook is still set, so that messages this brings out are recorded too.
        app.pads.remapper().sync();
        app.engine.sendHook(nullptr);
        return sent;
    }

    // Declared before config, whose initialiser reads its path; the directory also outlives the
    // variable, as members are destroyed in reverse order.
    QTemporaryDir home;
    apptest::ScopedVariable config { "XDG_CONFIG_HOME", home.path() };
};

} // namespace

TEST_F(Instrument, TheMenuListsTheGeneralMidiProgramsByFamily)
{
    InstrumentMenu menu(nullptr);
    EXPECT_EQ(menu.title(), "Instrument");
    ASSERT_EQ(menu.actions().size(), 16);
    EXPECT_EQ(menu.actions()[0]->text(), "Piano");
    EXPECT_EQ(menu.actions()[15]->text(), "Sound Effects");
    int programs = 0;
    for (QAction* family : menu.actions())
        programs += static_cast<int>(family->menu()->actions().size());
    EXPECT_EQ(programs, 128);
    // Programs count from 0 in the code and from 1 in the labels: index 40 reads "41 Violin".
    EXPECT_EQ(menu.programAction(0)->text(), "1 Acoustic Grand Piano");
    EXPECT_EQ(menu.programAction(40)->text(), "41 Violin");
    EXPECT_EQ(menu.programAction(127)->text(), "128 Gunshot");
    EXPECT_STREQ(InstrumentMenu::programName(19), "Church Organ");
    EXPECT_EQ(menu.program(), -1) << "none picked yet";
    menu.program(73);
    EXPECT_EQ(menu.program(), 73);
    EXPECT_TRUE(menu.programAction(73)->isChecked());
    // -1 stands for no pick, and setting it undoes an earlier one.
    menu.program(-1);
    EXPECT_EQ(menu.program(), -1);
}

TEST_F(Instrument, APickIsSentKeptAndSentAgainAtTheNextStart)
{
    {
        // This scope ends the first window and its settings before the second pair is built, which
        // can then know the pick only from what was stored under home.
        apptest::AppScene app;
        Settings settings;
        app.window.settings(&settings);
        app.window.restoreSettings();
        ASSERT_TRUE(
            app.window.midiMenu()->actions().contains(app.window.instrumentMenu()->menuAction()));
        EXPECT_EQ(app.window.outputChannel(), 0) << "channel 1 until changed";
        EXPECT_TRUE(app.window.channelActions()->actions()[0]->isChecked());
        testing::internal::CaptureStdout();
        EXPECT_EQ(
            programChanges(app, [&] { app.window.instrumentMenu()->programAction(40)->trigger(); }),
            (std::vector<Bytes> { { 0xC0, 40 } }));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Instrument: 41 Violin\n");
        // A new channel hears the instrument too.
        testing::internal::CaptureStdout();
        // Entry 9 is channel 10, so the status byte is 0xC0 + 9 = 0xC9. Comparing the whole list
        // also fails on a duplicate.
        EXPECT_EQ(
            programChanges(app, [&] { app.window.channelActions()->actions()[9]->trigger(); }),
            (std::vector<Bytes> { { 0xC9, 40 } }));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Output channel: 10\n");
        // And a new output port.
        EXPECT_EQ(programChanges(
                      app, [&] { app.window.handlePortChange(MidiPortChange::OUTPUT_CHANGED); }),
            (std::vector<Bytes> { { 0xC9, 40 } }));
        EXPECT_EQ(settings.program(), 40);
        EXPECT_EQ(settings.outputChannel(), 9);
    }
    apptest::AppScene app;
    Settings settings;
    app.window.settings(&settings);
    // Restoring runs inside the recorder because it does the sending. A program sent before the
    // channel was restored would show up as 0xC0.
    EXPECT_EQ(programChanges(app, [&] { app.window.restoreSettings(); }),
        (std::vector<Bytes> { { 0xC9, 40 } }));
    EXPECT_EQ(app.window.instrumentMenu()->program(), 40);
    EXPECT_TRUE(app.window.channelActions()->actions()[9]->isChecked());
}
