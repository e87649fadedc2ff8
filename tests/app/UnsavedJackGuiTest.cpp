// No edit lost without a question, on the real program: SIGTERM asks nothing and keeps the
// unsaved pads in $XDG_DATA_HOME/pallomex/unsaved.xml; the next start asks "Restore unsaved
// pads?" and Return restores them (the file goes); Control+Q then asks "Save changes?", where
// Escape cancels and Alt+D discards.
#include "AppTestSupport.h"
#include "JackMidiSink.h"
#include "JackMidiSource.h"
#include "JackTestServer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class Unsaved : public testing::Test {
protected:
    void SetUp() override
    {
        PALLOMEX_REQUIRE_JACK();
        PALLOMEX_REQUIRE_TOOLS("xdotool");
        if (JackTestServer::alsaSequencerPresent())
            GTEST_SKIP() << "the ALSA sequencer opens here, so the program does not use JACK";
        ASSERT_TRUE(home.isValid());
    }
    void TearDown() override
    {
        if (program.state() == QProcess::Running) {
            program.kill();
            program.waitForFinished(3000);
        }
    }
    void start(const QStringList& args)
    {
        ASSERT_TRUE(apptest::startProgram(program, args, apptest::programEnvironment(home.path())));
        ASSERT_TRUE(apptest::waitUntil(
            [&] {
                window = apptest::windowsTitled(program, QStringLiteral("Chord Pallomex\\*?"));
                return !window.isEmpty() || program.state() != QProcess::Running;
            },
            30000));
        ASSERT_FALSE(window.isEmpty());
        window = window.section('\n', 0, 0);
        ASSERT_TRUE(apptest::waitUntil(
            [&] { return !JackTestServer::connections(synth.fullName()).empty(); }, 10000));
        ASSERT_TRUE(synth.warmUp(controller));
    }
    void type(const QString& on, const QString& keys)
    {
        apptest::xdotool({ "windowfocus", "--sync", on });
        apptest::xdotool({ "key", "--delay", "60", keys });
    }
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

TEST_F(Unsaved, ASignalKeepsThePadsTheNextStartRestoresThemAndQuitAsks)
{
    const QString unsaved = home.path() + "/data/pallomex/unsaved.xml";
    start({ "--empty", "--no-history" });
    type(window, QStringLiteral("ctrl+Return"));
    type(window, QStringLiteral("c"));
    ASSERT_EQ(noteOns(), 3u) << "the assigned chord does not play";
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(15000));
    EXPECT_EQ(program.exitCode(), 0);
    ASSERT_TRUE(QFile::exists(unsaved));

    start({ "--empty", "--no-history" });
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
