// The real program with its window in a session of a stand-in manager, on the test JACK server
// and display: it announces the optional GUI and that it is hidden, shows no window and opens no
// JACK client before the open, then one named by the client id; a new session stays hidden
// until the manager shows it; a key that changes what the session keeps is dirty, Control+S
// saves the session without a dialog and is clean, Control+O opens nothing; a session saved
// shown shows at its open; the manager's SIGTERM quits at once, without a question and without
// keeping unsaved pads.
#include "AppTestSupport.h"
#include "JackClientWatch.h"
#include "JackMidiSink.h"
#include "JackMidiSource.h"
#include "JackTestServer.h"
#include "NsmStandIn.h"

#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

using Message = NsmStandIn::Message;

const char* const CLIENT_ID = "Chord Pallomex.nGUI";

class StartupSession : public testing::Test {
protected:
    void SetUp() override
    {
        PALLOMEX_REQUIRE_JACK();
        PALLOMEX_REQUIRE_TOOLS("xdotool");
        ASSERT_TRUE(home.isValid());
        path = home.path() + "/session/" + CLIENT_ID;
        env = apptest::programEnvironment(home.path());
        env.insert("NSM_URL", QString::fromStdString(manager.url()));
    }
    void TearDown() override
    {
        if (program.state() == QProcess::Running) {
            program.kill();
            program.waitForFinished(3000);
        }
    }
    // Started, up to its announce, its first messages checked.
    void startAnnounced()
    {
        ASSERT_TRUE(apptest::startProgram(program, { "--starter" }, env));
        ASSERT_TRUE(manager.waitFor("/nsm/client/gui_is_hidden", 20000));
        const std::vector<Message> first = manager.messages();
        ASSERT_GE(first.size(), 2u);
        EXPECT_EQ(first[0].path, "/nsm/server/announce");
        EXPECT_EQ(first[0].args,
            (std::vector<std::string> { "Chord Pallomex", ":optional-gui:dirty:",
                PALLOMEX_BUILD_DIR "/pallomex", "1", "1", std::to_string(program.processId()) }));
        EXPECT_EQ(first[1].path, "/nsm/client/gui_is_hidden");
    }
    // The open and its answer.
    void open()
    {
        const std::size_t from = manager.count();
        ASSERT_TRUE(manager.open(path.toStdString(), "Chord Pallomex", CLIENT_ID));
        Message answer;
        ASSERT_TRUE(manager.waitFor("/reply", 30000, &answer, from))
            << QString::fromUtf8(program.readAllStandardOutput()).toStdString();
        EXPECT_EQ(answer.args, (std::vector<std::string> { "/nsm/client/open", "Loaded" }));
    }
    QString mainWindow()
    {
        return apptest::windowsTitled(program, QStringLiteral("Chord Pallomex\\*?"));
    }
    // The paths the manager heard from index from on, once last has come (bounded).
    std::vector<std::string> heard(std::size_t from, const std::string& last)
    {
        manager.waitFor(last, 10000, nullptr, from);
        apptest::waitUntil([] { return false; }, 200);
        return manager.paths(from);
    }

    QTemporaryDir home;
    QString path;
    QProcessEnvironment env;
    NsmStandIn manager;
    JackMidiSource controller { "MPD Pads" };
    JackMidiSink synth { "FLUID Synth" };
    QProcess program;
};

} // namespace

TEST_F(StartupSession, HiddenUntilShownDirtyOnAKeySavedWithoutADialogQuitBySigterm)
{
    JackClientWatch watch;
    startAnnounced();
    apptest::waitUntil([] { return false; }, 1500);
    EXPECT_TRUE(watch.others().empty()) << "a JACK client before the open";
    EXPECT_TRUE(apptest::xdotool(
        { "search", "--all", "--onlyvisible", "--pid", QString::number(program.processId()) })
                    .trimmed()
                    .isEmpty())
        << "a window before the open";

    open();
    EXPECT_EQ(watch.others(), std::vector<std::string> { CLIENT_ID });
    ASSERT_TRUE(apptest::waitUntil(
        [&] { return !JackTestServer::connections(synth.fullName()).empty(); }, 10000));
    apptest::waitUntil([] { return false; }, 500);
    EXPECT_TRUE(mainWindow().isEmpty()) << "a new session shows its window before it is asked";

    std::size_t from = manager.count();
    ASSERT_TRUE(manager.showGui());
    ASSERT_TRUE(apptest::waitUntil([&] { return !mainWindow().isEmpty(); }, 10000));
    const QString window = mainWindow();
    EXPECT_EQ(heard(from, "/nsm/client/gui_is_shown"),
        (std::vector<std::string> { "/nsm/client/is_dirty", "/nsm/client/gui_is_shown" }));

    // Saved: clean. A key up: dirty again, once for two.
    from = manager.count();
    apptest::xdotool({ "windowfocus", "--sync", window });
    apptest::xdotool({ "key", "--delay", "80", "ctrl+s" });
    EXPECT_EQ(
        heard(from, "/nsm/client/is_clean"), std::vector<std::string> { "/nsm/client/is_clean" });
    EXPECT_FALSE(apptest::showsWindow(program, "Save Pad Data File")) << "a save dialog";
    from = manager.count();
    apptest::xdotool({ "key", "--delay", "80", "plus", "plus" });
    EXPECT_EQ(
        heard(from, "/nsm/client/is_dirty"), std::vector<std::string> { "/nsm/client/is_dirty" });
    from = manager.count();
    apptest::xdotool({ "key", "--delay", "80", "ctrl+s" });
    EXPECT_EQ(
        heard(from, "/nsm/client/is_clean"), std::vector<std::string> { "/nsm/client/is_clean" });
    {
        QSettings state(path + "/state.conf", QSettings::IniFormat);
        EXPECT_EQ(state.value("music/key").toInt(), 2);
        EXPECT_EQ(state.value("window/shown").toBool(), true);
    }
    EXPECT_TRUE(QFileInfo::exists(path + "/pads.xml"));
    // File > Open... is off: Control+O opens no dialog.
    apptest::xdotool({ "key", "--delay", "80", "ctrl+o" });
    EXPECT_FALSE(apptest::showsWindow(program, "Open Pad Data File")) << "an open dialog";

    // Changed and not saved: the manager's quit asks nothing and keeps nothing aside.
    apptest::xdotool({ "key", "--delay", "80", "Delete" });
    ASSERT_TRUE(manager.waitFor("/nsm/client/is_dirty", 10000, nullptr, from + 1));
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(15000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/data/pallomex/unsaved.xml"));
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/config/pallomex/pallomex.conf"))
        << "the user's settings were written";
}

TEST_F(StartupSession, ASessionSavedShownShowsAtItsOpen)
{
    {
        QSettings state(path + "/state.conf", QSettings::IniFormat);
        state.setValue("window/shown", true);
        state.setValue("music/key", 7);
    }
    startAnnounced();
    const std::size_t from = manager.count();
    open();
    ASSERT_TRUE(apptest::waitUntil([&] { return !mainWindow().isEmpty(); }, 15000));
    EXPECT_EQ(heard(from, "/nsm/client/gui_is_shown"),
        (std::vector<std::string> { "/reply", "/nsm/client/gui_is_shown" }));
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(15000));
    EXPECT_EQ(program.exitCode(), 0);
}
