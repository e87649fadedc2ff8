// No edit lost without a question, on the real program: SIGTERM asks nothing and keeps the
// unsaved pads in $XDG_DATA_HOME/pallomex/unsaved.xml; the next start asks "Restore unsaved
// pads?" and Return restores them (the file goes); Control+Q then asks "Save changes?", where
// Escape cancels and Alt+D discards.
#include "ProgramOnJack.h"

#include <QFile>

#include <csignal>

namespace {

using Unsaved = apptest::ProgramOnJack;

} // namespace

TEST_F(Unsaved, ASignalKeepsThePadsTheNextStartRestoresThemAndQuitAsks)
{
    const QString unsaved = home.path() + "/data/pallomex/unsaved.xml";
    ASSERT_NO_FATAL_FAILURE(start({ "--empty", "--no-history" }));
    type(window, QStringLiteral("ctrl+Return"));
    type(window, QStringLiteral("c"));
    ASSERT_EQ(noteOns(), 3u) << "the assigned chord does not play";
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(15000));
    EXPECT_EQ(program.exitCode(), 0);
    ASSERT_TRUE(QFile::exists(unsaved));

    ASSERT_NO_FATAL_FAILURE(start({ "--empty", "--no-history" }));
    ASSERT_TRUE(apptest::showsWindow(program, QStringLiteral("Restore unsaved pads\\?")));
    type(apptest::windowsTitled(program, QStringLiteral("Restore unsaved pads\\?")),
        QStringLiteral("Return"));
    ASSERT_TRUE(apptest::waitUntil([&] { return !QFile::exists(unsaved); }, 5000));
    type(window, QStringLiteral("c"));
    EXPECT_EQ(noteOns(), 3u) << "the unsaved pad was not restored";

    type(window, QStringLiteral("ctrl+q"));
    ASSERT_TRUE(apptest::showsWindow(program, QStringLiteral("Save changes\\?")));
    type(apptest::windowsTitled(program, QStringLiteral("Save changes\\?")),
        QStringLiteral("Escape"));
    EXPECT_FALSE(program.waitForFinished(1500)) << "Escape did not cancel";
    type(window, QStringLiteral("ctrl+q"));
    ASSERT_TRUE(apptest::showsWindow(program, QStringLiteral("Save changes\\?")));
    type(apptest::windowsTitled(program, QStringLiteral("Save changes\\?")),
        QStringLiteral("alt+d"));
    EXPECT_TRUE(program.waitForFinished(15000)) << "Alt+D did not discard";
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(unsaved));
}
