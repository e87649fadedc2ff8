// The run's takes as a player saves them, without a window: save-take writes the last take into
// the music folder, "all" keeps every take and the silences between them, nothing recorded writes
// nothing, a failed write leaves nothing behind and says why, a held pad ends at the save, and
// the drag folder forgets what is older than a day. The files are read back with python3-mido.
#include "app/core/TakeKeeper.h"

#include "../TakeFixture.h"
#include "SmfDump.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

using taketest::TakeTest;

namespace {

int notesOn(const SmfDump& dump)
{
    int count = 0;
    for (const SmfDump::Event& e : dump.of("note_on"))
        count += e.values[2] != 0;
    return count;
}

} // namespace

// save-take: the last take, named from its start, into Pallomex/ of the music folder (made);
// the console and the status line say so with its chords and length.
TEST_F(TakeTest, saveTakeWritesTheLastTakeIntoTheMusicFolder)
{
    hit(0);
    hit(1);
    pause();
    const QDateTime started = QDateTime::currentDateTime();
    hit(2);
    hit(3);
    keeper.drain();
    ASSERT_EQ(keeper.record().takes().size(), 2u);
    testing::internal::CaptureStdout();
    const TakeKeeper::Result saved = keeper.saveTake();
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(saved.kind, TakeKeeper::Result::SAVED) << saved.line;
    const QFileInfo file(saved.path);
    EXPECT_EQ(file.absolutePath(), home.music() + "/Pallomex");
    EXPECT_TRUE(
        QRegularExpression("^pallomex-\\d{8}-\\d{6}\\.mid$").match(file.fileName()).hasMatch())
        << file.fileName().toStdString();
    const QDateTime named = QDateTime::fromString(file.fileName().mid(9, 15), "yyyyMMdd-HHmmss");
    EXPECT_LE(std::abs(named.secsTo(started)), 1) << file.fileName().toStdString();
    const std::string line = "Take saved: " + saved.path.toStdString() + " (2 chords, 0:00)";
    EXPECT_EQ(saved.line, line);
    EXPECT_EQ(said, line + "\n");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), line);

    const SmfDump dump(saved.path.toStdString());
    ASSERT_TRUE(dump.ok()) << dump.error();
    EXPECT_EQ(dump.markers(), std::vector<std::string>({ "V 7", "vi" }));
    EXPECT_EQ(notesOn(dump), 6);
    EXPECT_EQ(dump.of("note_on").front().tick, 0);
    EXPECT_TRUE(QDir(home.music() + "/Pallomex").entryList(QDir::Files).size() == 1);
}

// Everything played this run in one file: tick 0 at the first note-on, the silence between the
// takes kept.
TEST_F(TakeTest, saveAllKeepsEveryTakeAndTheSilencesBetween)
{
    hit(0);
    pause();
    hit(1);
    pause();
    hit(2);
    const QString path = home.path() + "/all.mid";
    const TakeKeeper::Result saved = keeper.saveAllTo(path);
    ASSERT_EQ(saved.kind, TakeKeeper::Result::SAVED) << saved.line;
    EXPECT_EQ(keeper.record().takes().size(), 3u);
    const SmfDump dump(path.toStdString());
    ASSERT_TRUE(dump.ok()) << dump.error();
    EXPECT_EQ(dump.markers(), std::vector<std::string>({ "I", "IV", "V 7" }));
    const std::vector<SmfDump::Event> marks = dump.of("marker");
    EXPECT_EQ(marks[0].tick, 0);
    EXPECT_GT(marks[1].seconds - marks[0].seconds, taketest::SILENCE);
    EXPECT_GT(marks[2].seconds - marks[1].seconds, taketest::SILENCE);
    // The take alone: only the last hit.
    const QString last = home.path() + "/last.mid";
    ASSERT_EQ(keeper.saveTakeTo(last).kind, TakeKeeper::Result::SAVED);
    EXPECT_EQ(SmfDump(last.toStdString()).markers(), std::vector<std::string>({ "V 7" }));
}

// The take's conductor track follows the tempo that plays: the tempo at its start, then a
// change where the player set another, the seconds of every note kept through it.
TEST_F(TakeTest, theTakeKeepsTheTempoThatPlayed)
{
    padController.remapper().play().tempo(9000);
    keeper.drain();
    hit(0);
    QThread::msleep(100);
    keeper.drain();
    padController.remapper().play().tempo(15000);
    keeper.drain();
    QThread::msleep(100);
    hit(1);
    const QString path = home.path() + "/tempo.mid";
    ASSERT_EQ(keeper.saveTakeTo(path).kind, TakeKeeper::Result::SAVED);
    const SmfDump dump(path.toStdString());
    ASSERT_TRUE(dump.ok()) << dump.error();
    const std::vector<SmfDump::Event> tempos = dump.of("set_tempo");
    ASSERT_EQ(tempos.size(), 2u);
    EXPECT_EQ(tempos[0].tick, 0);
    EXPECT_EQ(tempos[0].values[0], 666667);
    EXPECT_EQ(tempos[1].values[0], 400000);
    const std::vector<SmfDump::Event> marks = dump.of("marker");
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_GT(tempos[1].tick, marks[0].tick);
    EXPECT_LT(tempos[1].tick, marks[1].tick);
    // 200 ms and more between the hits, at either tempo.
    EXPECT_GT(marks[1].seconds - marks[0].seconds, 0.2);
    EXPECT_LT(marks[1].seconds - marks[0].seconds, 1.0);
}

// Nothing played: nothing is written, and the console and status line say so.
TEST_F(TakeTest, nothingRecordedWritesNothing)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(keeper.saveTake().kind, TakeKeeper::Result::NOTHING);
    EXPECT_EQ(keeper.saveAllTo(home.path() + "/all.mid").kind, TakeKeeper::Result::NOTHING);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No take to save\nNo take to save\n");
    EXPECT_EQ(messages, std::vector<std::string>({ "No take to save", "No take to save" }));
    EXPECT_FALSE(QFileInfo::exists(home.music() + "/Pallomex"));
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/all.mid"));
    EXPECT_EQ(keeper.entry(), "");
}

// A pad held while the take is saved: its notes end at the moment of saving, and the pad plays
// on; the take saved again later holds the whole chord.
TEST_F(TakeTest, aPadHeldAtTheSaveEndsThere)
{
    hit(0);
    padController.remapper().pushPad(3, true, 100);
    padController.drainEvents();
    QThread::msleep(300);
    const TakeKeeper::Result saved = keeper.saveTakeTo(home.path() + "/held.mid");
    ASSERT_EQ(saved.kind, TakeKeeper::Result::SAVED);
    const SmfDump dump(saved.path.toStdString());
    ASSERT_TRUE(dump.ok()) << dump.error();
    std::vector<SmfDump::Event> offs;
    for (const SmfDump::Event& e : dump.track(1))
        if (e.kind == "note_off" || (e.kind == "note_on" && e.values[2] == 0))
            offs.push_back(e);
    ASSERT_EQ(offs.size(), 6u);
    EXPECT_NEAR(offs.back().seconds - offs[2].seconds, 0.3, 0.1);
    EXPECT_EQ(dump.markers(), std::vector<std::string>({ "I", "vi" }));
    EXPECT_TRUE(keeper.record().sounding());
    padController.remapper().pushPad(3, false, 100);
    padController.drainEvents();
}

// A folder that cannot be made (a file holds its name): nothing is left behind, the console and
// a message box say why, and the take is still there to save elsewhere.
TEST_F(TakeTest, aFailedWriteLeavesNothingAndSaysWhy)
{
    hit(0);
    QDir().mkpath(home.music());
    QFile blocker(home.music() + "/Pallomex");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    testing::internal::CaptureStdout();
    const TakeKeeper::Result failed = keeper.saveTake();
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(failed.kind, TakeKeeper::Result::FAILED);
    EXPECT_EQ(
        said.rfind("Take not saved: the folder " + home.music().toStdString() + "/Pallomex", 0), 0u)
        << said;
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind("Take not saved: the folder", 0), 0u) << problems[0];
    EXPECT_EQ(QDir(home.music()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
        QStringList({ "Pallomex" }));
    EXPECT_EQ(keeper.saveTakeTo(home.path() + "/elsewhere.mid").kind, TakeKeeper::Result::SAVED);
}

// The music folder: xdg-user-dir's answer, else ~/Music where it exists, else home.
TEST_F(TakeTest, theMusicFolderFollowsTheUsersFolders)
{
    EXPECT_EQ(TakeKeeper::musicFolder(), home.music());
    ::unsetenv("XDG_MUSIC_DIR");
    EXPECT_EQ(TakeKeeper::musicFolder(), home.path());
    QDir().mkpath(home.path() + "/Music");
    EXPECT_EQ(TakeKeeper::musicFolder(), home.path() + "/Music");
    QDir().mkpath(home.path() + "/config");
    QFile dirs(home.path() + "/config/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_MUSIC_DIR=\"$HOME/Sound\"\n");
    dirs.close();
    EXPECT_EQ(TakeKeeper::musicFolder(), home.path() + "/Sound");
}

// The status line's entry names the last take; a drag's file goes to the drag folder, where the
// next start finds it and keeps it for a day.
TEST_F(TakeTest, theEntryAndTheDragFolder)
{
    std::vector<std::string> entries;
    keeper.onEntry([&](const std::string& entry) { entries.push_back(entry); });
    hit(1);
    keeper.drain();
    EXPECT_EQ(keeper.entry(), "Take 0:00, 1 chord");
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(), "Take 0:00, 1 chord");
    const QString dragged = keeper.writeForDrag();
    ASSERT_FALSE(dragged.isEmpty());
    EXPECT_EQ(QFileInfo(dragged).absolutePath(), home.path() + "/cache/pallomex/takes");
    EXPECT_EQ(SmfDump(dragged.toStdString()).markers(), std::vector<std::string>({ "IV" }));

    const QString old = TakeKeeper::cacheFolder() + "/pallomex-20240101-120000.mid";
    QFile(dragged).copy(old);
    const utimbuf longAgo { std::time(nullptr) - 25 * 3600, std::time(nullptr) - 25 * 3600 };
    ASSERT_EQ(::utime(old.toUtf8().constData(), &longAgo), 0);
    TakeKeeper::clearCache(QDateTime::currentDateTime());
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(dragged));
}
