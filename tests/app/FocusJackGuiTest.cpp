// Focus comes back: on the real program under Xvfb, which has no window manager, the keyboard
// is the main window's again once a file dialog or a menu closes, so Control+Q quits and Alt+F
// opens the File menu; Alt and Control with a letter never play a pad (in play mode such a hit
// would be counted too).
#include "ProgramOnJack.h"

namespace {

class Focus : public apptest::ProgramOnJack {
protected:
    void SetUp() override
    {
        ProgramOnJack::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(start({ "--starter", "--no-history" }));
    }
    // At whatever window has the X focus now: nobody hands it to the main window.
    void type(const QString& keys) { ProgramOnJack::type(QString(), keys); }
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
