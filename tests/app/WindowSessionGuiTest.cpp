// The window under a session manager (a stand-in, in this process): File > Open... is disabled
// and File > Save... writes the session without a dialog; the manager's show and hide reach the
// window and the window tells it back; the close button and File > Quit hide and do not close; the
// first pad edit after an open or a save is dirty once, a save is clean; nothing asks before a quit
// and no unsaved.xml is kept.
#include "app/Window.h"

#include "AppTestSupport.h"
#include "NsmStandIn.h"
#include "TestKeyState.h"
#include "app/core/QuitSignals.h"
#include "app/core/Session.h"
#include "app/core/Settings.h"
#include "midi/MidiEngine.h"
#include "pad/controller/PadController.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using Message = NsmStandIn::Message;

// The paths the manager heard from index from on, once it has heard last (bounded).
std::vector<std::string> heard(NsmStandIn& manager, std::size_t from, const std::string& last)
{
    apptest::waitUntil(
        [&] {
            const std::vector<std::string> paths = manager.paths(from);
            return std::find(paths.begin(), paths.end(), last) != paths.end();
        },
        5000);
    // Anything sent after it in the same breath.
    apptest::waitUntil([] { return false; }, 100);
    return manager.paths(from);
}

} // namespace

TEST(WindowSessionTest, TheSessionsSaveShowAndHideAndNoQuestions)
{
    resetKeyState();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    apptest::ScopedVariable data("XDG_DATA_HOME", home.path() + "/data");
    apptest::ScopedVariable config("XDG_CONFIG_HOME", home.path() + "/config");
    NsmStandIn manager;
    apptest::ScopedVariable url("NSM_URL", QString::fromStdString(manager.url()));
    const QString path = home.path() + "/session/Chord Pallomex.nWIN";

    // The manager opens as soon as the announce has come.
    QTimer opener;
    QObject::connect(&opener, &QTimer::timeout, [&] {
        if (manager.waitFor("/nsm/server/announce", 0)) {
            opener.stop();
            manager.open(path.toStdString(), "Chord Pallomex", "Chord Pallomex.nWIN");
        }
    });
    opener.start(5);
    QuitSignals quitSignals;
    std::unique_ptr<Session> session = Session::join("pallomex", true, quitSignals);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->clientId(), "Chord Pallomex.nWIN");
    EXPECT_TRUE(session->fresh());
    EXPECT_EQ(manager.paths(),
        (std::vector<std::string> { "/nsm/server/announce", "/nsm/client/gui_is_hidden" }));
    EXPECT_EQ(manager.messages()[0].args[1], ":optional-gui:dirty:");

    MidiEngine engine;
    PadController pads(engine);
    Window window;
    window.padController(&pads);
    window.settings(&session->settings());
    window.session(session.get());
    window.restoreSettings();
    ASSERT_TRUE(window.openPadSet(QStringLiteral(PALLOMEX_ROOT "/res/starter.xml")));
    session->pads(&pads.remapper());
    session->opened();
    EXPECT_EQ(heard(manager, 2, "/reply"), std::vector<std::string> { "/reply" });
    EXPECT_FALSE(window.isVisible()) << "a new session starts hidden";

    EXPECT_FALSE(window.openAction()->isEnabled());
    EXPECT_TRUE(window.saveAction()->isEnabled());

    std::size_t from = manager.count();
    ASSERT_TRUE(manager.showGui());
    ASSERT_TRUE(apptest::waitUntil([&] { return window.isVisible(); }, 5000));
    EXPECT_EQ(heard(manager, from, "/nsm/client/gui_is_shown"),
        (std::vector<std::string> { "/nsm/client/is_dirty", "/nsm/client/gui_is_shown" }))
        << "the window's visibility is the session's state";

    // The close button hides; the program goes on.
    from = manager.count();
    EXPECT_FALSE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    EXPECT_EQ(heard(manager, from, "/nsm/client/gui_is_hidden"),
        std::vector<std::string> { "/nsm/client/gui_is_hidden" });
    // So does File > Quit: the manager quits the program.
    from = manager.count();
    ASSERT_TRUE(manager.showGui());
    ASSERT_TRUE(apptest::waitUntil([&] { return window.isVisible(); }, 5000));
    window.quitAction()->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(heard(manager, from, "/nsm/client/gui_is_hidden"),
        (std::vector<std::string> { "/nsm/client/gui_is_shown", "/nsm/client/gui_is_hidden" }));
    from = manager.count();
    ASSERT_TRUE(manager.showGui());
    ASSERT_TRUE(apptest::waitUntil([&] { return window.isVisible(); }, 5000));
    ASSERT_TRUE(manager.hideGui());
    ASSERT_TRUE(apptest::waitUntil([&] { return !window.isVisible(); }, 5000));
    EXPECT_EQ(heard(manager, from, "/nsm/client/gui_is_hidden"),
        (std::vector<std::string> { "/nsm/client/gui_is_shown", "/nsm/client/gui_is_hidden" }));
    ASSERT_TRUE(apptest::showExposed(window));

    // File > Save...: the session's files, no dialog; clean.
    from = manager.count();
    window.saveAction()->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(heard(manager, from, "/nsm/client/is_clean"),
        std::vector<std::string> { "/nsm/client/is_clean" });
    EXPECT_TRUE(QFileInfo::exists(path + "/pads.xml"));
    EXPECT_TRUE(Settings(path + "/state.conf").windowShown());

    // The first edit is dirty, the next ones are not news.
    from = manager.count();
    window.clearPad(0);
    window.clearPad(1);
    EXPECT_EQ(heard(manager, from, "/nsm/client/is_dirty"),
        std::vector<std::string> { "/nsm/client/is_dirty" });
    EXPECT_TRUE(window.padSetModified());
    // The manager's save answers it and makes the edits saved.
    from = manager.count();
    ASSERT_TRUE(manager.save());
    EXPECT_EQ(heard(manager, from, "/reply"),
        (std::vector<std::string> { "/nsm/client/is_clean", "/reply" }));
    EXPECT_FALSE(window.padSetModified());
    EXPECT_EQ(
        manager.messages().back().args, (std::vector<std::string> { "/nsm/client/save", "Saved" }));

    // Changed again: no question, and nothing kept aside.
    window.clearPad(2);
    EXPECT_TRUE(window.askToSave());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    window.quitWithoutQuestions();
    EXPECT_FALSE(QFileInfo::exists(Window::unsavedFile()));
    QApplication::setQuitOnLastWindowClosed(true);
    resetKeyState();
}
