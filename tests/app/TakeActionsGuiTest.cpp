// The takes in the real window: File > "Save take as MIDI…" and "Save all as MIDI…" open their
// dialog in the folder a MIDI file went to last, else the music folder, with the take's name, and
// add ".mid"; nothing recorded opens no dialog; save-take saves without one; and the status
// line's take entry drags out of the window as a file, to a window that takes dropped files.
#include "app/TakeActions.h"

#include "SmfDump.h"
#include "TakeFixture.h"
#include "app/Window.h"
#include "app/core/Settings.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The window beside the keeper, its take entry in the status bar.
class TakeWindowTest : public taketest::TakeTest {
protected:
    TakeWindowTest()
    {
        window.glWidget().addGfxObject(&padController.padControllerObject());
        window.padController(&padController);
        window.settings(&settings);
        window.takeKeeper(&keeper);
    }
    ~TakeWindowTest() override { window.takeKeeper(nullptr); }

    // Runs action; each file dialog that opens meanwhile is handed to answer, which closes it.
    // How many opened.
    int withDialogs(QAction* action, const std::function<void(QFileDialog&)>& answer)
    {
        int opened = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            ++opened;
            answer(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        poll.start(50);
        // A guard: a dialog that never closes would hang the test.
        QTimer::singleShot(10000, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        action->trigger();
        return opened;
    }
    std::string statusMessage() const { return window.status().message(); }

    Settings settings;
    Window window;
};

// Takes what is dropped on it, as a sequencer takes a file.
class DropTarget : public QWidget {
public:
    DropTarget() { setAcceptDrops(true); }
    QList<QUrl> urls;
    QByteArray midi;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        urls = event->mimeData()->urls();
        midi = event->mimeData()->data("audio/midi");
        event->acceptProposedAction();
    }
};

} // namespace

TEST_F(TakeWindowTest, theDialogsStartInTheLastMidiFolderWithTheTakesName)
{
    ASSERT_TRUE(apptest::showExposed(window));
    hit(1);
    keeper.drain();
    const QString chosen = home.path() + "/Chosen";
    QDir().mkpath(chosen);
    QDir().mkpath(home.music());
    QString startedIn, offered;
    const int opened = withDialogs(window.takeActions()->saveTakeAction(), [&](QFileDialog& d) {
        startedIn = d.directory().absolutePath();
        offered = QFileInfo(d.selectedFiles().value(0)).fileName();
        d.setDirectory(chosen);
        // As the player types it into the focused name field.
        if (auto* name = d.findChild<QLineEdit*>("fileNameEdit"))
            name->setText("my take");
        static_cast<QDialog&>(d).accept();
    });
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(startedIn, home.music());
    EXPECT_EQ(offered, keeper.fileName(false));
    EXPECT_TRUE(offered.startsWith("pallomex-") && offered.endsWith(".mid"));
    const QString saved = chosen + "/my take.mid";
    ASSERT_TRUE(QFileInfo::exists(saved));
    const SmfDump dump(saved.toStdString());
    ASSERT_TRUE(dump.ok()) << dump.error();
    ASSERT_EQ(dump.of("marker").size(), 1u);
    EXPECT_EQ(dump.of("marker")[0].text, "IV");
    EXPECT_EQ(settings.lastMidiFolder(), chosen);
    EXPECT_EQ(statusMessage(), "Take saved: " + saved.toStdString() + " (1 chord, 0:00)");

    // The next dialog starts where the last file went; cancelled, it writes nothing.
    withDialogs(window.takeActions()->saveAllAction(), [&](QFileDialog& d) {
        startedIn = d.directory().absolutePath();
        offered = QFileInfo(d.selectedFiles().value(0)).fileName();
    });
    EXPECT_EQ(startedIn, chosen);
    EXPECT_EQ(offered, keeper.fileName(true));
    EXPECT_EQ(QDir(chosen).entryList(QDir::Files), QStringList({ "my take.mid" }));
    // The pad set dialogs keep their own folder.
    withDialogs(
        window.openAction(), [&](QFileDialog& d) { startedIn = d.directory().absolutePath(); });
    EXPECT_NE(startedIn, chosen);
}

// Nothing recorded: no dialog opens, and the status line says so. save-take then saves the take
// without any dialog.
TEST_F(TakeWindowTest, nothingRecordedOpensNoDialogAndSaveTakeNeedsNone)
{
    ASSERT_TRUE(apptest::showExposed(window));
    testing::internal::CaptureStdout();
    EXPECT_EQ(withDialogs(window.takeActions()->saveTakeAction(), [](QFileDialog&) {}), 0);
    EXPECT_EQ(withDialogs(window.takeActions()->saveAllAction(), [](QFileDialog&) {}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No take to save\nNo take to save\n");
    EXPECT_EQ(statusMessage(), "No take to save");
    EXPECT_EQ(window.status().field(StatusLine::TAKE), "");

    hit(3);
    int opened = 0;
    QTimer poll;
    QObject::connect(
        &poll, &QTimer::timeout, [&] { opened += QApplication::activeModalWidget() != nullptr; });
    poll.start(10);
    window.saveTake();
    apptest::waitUntil([] { return false; }, 100);
    EXPECT_EQ(opened, 0);
    const QStringList files = QDir(home.music() + "/Pallomex").entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(statusMessage(),
        "Take saved: " + (home.music() + "/Pallomex/" + files[0]).toStdString()
            + " (1 chord, 0:00)");
    EXPECT_EQ(window.status().field(StatusLine::TAKE), "Take 0:00, 1 chord");
}

// The take entry pressed and dragged onto another window (through the X server, as a player's
// mouse does it): the window receives the take as a file in the drag folder and as MIDI bytes,
// and the file stays after the drop.
TEST_F(TakeWindowTest, theTakeEntryDragsOutAsAFile)
{
    PALLOMEX_REQUIRE_TOOLS("xdotool");
    window.resize(900, 600);
    window.move(0, 0);
    ASSERT_TRUE(apptest::showExposed(window));
    DropTarget target;
    target.resize(300, 300);
    target.move(950, 100);
    ASSERT_TRUE(apptest::showExposed(target));
    hit(2);
    keeper.drain();
    ASSERT_EQ(window.status().field(StatusLine::TAKE), "Take 0:00, 1 chord");
    ASSERT_TRUE(
        apptest::waitUntil([&] { return !window.takeActions()->entryRect().isEmpty(); }, 5000));
    const QRect entry = window.takeActions()->entryRect();
    EXPECT_GT(entry.width(), 20);
    const QPoint from = window.mapToGlobal(entry.center());
    const QPoint to = target.mapToGlobal(target.rect().center());
    // The grid does not turn under a drag from the entry.
    const int turned = window.glWidget().yRotation();
    QProcess mouse;
    mouse.start("xdotool",
        { "mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.3",
            "mousedown", "1", "sleep", "0.2", "mousemove", QString::number(from.x() + 30),
            QString::number(from.y() + 10), "sleep", "0.3", "mousemove", QString::number(to.x()),
            QString::number(to.y()), "sleep", "0.3", "mousemove", QString::number(to.x() + 5),
            QString::number(to.y() + 5), "sleep", "0.3", "mouseup", "1" });
    EXPECT_TRUE(apptest::waitUntil([&] { return !target.urls.isEmpty(); }, 10000));
    mouse.waitForFinished(5000);
    ASSERT_EQ(target.urls.size(), 1);
    const QString path = target.urls[0].toLocalFile();
    EXPECT_EQ(QFileInfo(path).absolutePath(), TakeKeeper::cacheFolder());
    EXPECT_EQ(QFileInfo(path).fileName(), keeper.fileName(false));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.midi, file.readAll());
    const SmfDump dump(path.toStdString());
    ASSERT_TRUE(dump.ok()) << dump.error();
    EXPECT_EQ(dump.of("marker").size(), 1u);
    EXPECT_EQ(window.glWidget().yRotation(), turned);
    apptest::waitUntil([] { return false; }, 200);
    EXPECT_TRUE(QFileInfo::exists(path)) << "the file went with the drop";
}
