// Focus comes back: on the real program under Xvfb, which has no window manager, the keyboard
// is the main window's again once a file dialog or a menu closes, so Control+Q quits and Alt+F
// opens the File menu; Alt and Control with a letter never play a pad (in play mode such a hit
// would be counted too).
#include "AppTestSupport.h"
#include "JackMidiSink.h"
#include "JackMidiSource.h"
#include "JackTestServer.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Focus : public testing::Test {
protected:
    void SetUp() override
    {
        PALLOMEX_REQUIRE_JACK();
        PALLOMEX_REQUIRE_TOOLS("xdotool");
        if (JackTestServer::alsaSequencerPresent())
            GTEST_SKIP() << "the ALSA sequencer opens here, so the program does not use JACK";
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(apptest::startProgram(
            program, { "--starter", "--no-history" }, apptest::programEnvironment(home.path())));
        window = apptest::mainWindow(program);
        ASSERT_FALSE(window.isEmpty()) << "no main window";
        ASSERT_TRUE(apptest::waitUntil(
            [&] { return !JackTestServer::connections(synth.fullName()).empty(); }, 10000));
        ASSERT_TRUE(synth.warmUp(controller));
    }
    void TearDown() override
    {
        if (program.state() == QProcess::Running) {
            program.kill();
            program.waitForFinished(3000);
        }
    }
    // Keys typed at whatever window has the X focus now: nobody hands it to the main window.
    void type(const QString& keys) { apptest::xdotool({ "key", "--delay", "60", keys }); }
    // Note-ons heard since the last call.
    std::size_t noteOns()
    {
        apptest::waitUntil([] { return false; }, 400);
        std::size_t count = 0;
        for (const JackMidiSink::Message& m : synth.take())
            count += m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0;
        return count;
    }

    QTemporaryDir home;
    JackMidiSource controller { "MPD Pads" };
    JackMidiSink synth { "FLUID Synth" };
    QProcess program;
    QString window;
};

} // namespace

TEST_F(Focus, AfterAFileDialogTheShortcutsWorkAndAltOrControlWithALetterPlaysNoPad)
{
    apptest::xdotool({ "windowfocus", "--sync", window });
    // Alt or Control with a pad's letter: no pad.
    type(QStringLiteral("alt+d"));
    type(QStringLiteral("ctrl+alt+f"));
    type(QStringLiteral("ctrl+shift+v"));
    type(QStringLiteral("Escape"));
    EXPECT_EQ(noteOns(), 0u);
    type(QStringLiteral("c"));
    EXPECT_EQ(noteOns(), 3u) << "the pad key plays";

    type(QStringLiteral("ctrl+o"));
    ASSERT_TRUE(apptest::showsWindow(program, QStringLiteral("Open Pad Data File")));
    const QString dialog = apptest::windowsTitled(program, QStringLiteral("Open Pad Data File"));
    apptest::xdotool({ "windowfocus", "--sync", dialog });
    type(QStringLiteral("Escape"));
    ASSERT_TRUE(apptest::waitUntil(
        [&] { return apptest::windowsTitled(program, "Open Pad Data File").isEmpty(); }, 5000));
    // The keyboard is the main window's again: the X focus is on it, not on the root window.
    EXPECT_TRUE(apptest::waitUntil(
        [&] { return apptest::xdotool({ "getwindowfocus" }).trimmed() == window; }, 5000))
        << "focus on " << apptest::xdotool({ "getwindowfocus" }).toStdString();
    type(QStringLiteral("alt+f"));
    type(QStringLiteral("Escape"));
    EXPECT_EQ(noteOns(), 0u) << "Alt+F played pad F";
    type(QStringLiteral("v"));
    EXPECT_EQ(noteOns(), 3u);
    type(QStringLiteral("ctrl+q"));
    EXPECT_TRUE(program.waitForFinished(15000)) << "Control+Q did not quit";
    EXPECT_EQ(program.exitCode(), 0);
}
