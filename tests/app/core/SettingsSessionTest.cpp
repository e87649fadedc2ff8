// A session's settings: read from its state.conf, changed in a scratch copy only, written whole
// by a save (renamed into place, nothing left beside it); the user's file is neither read nor
// written, and the last pad set and the dialogs' folder are not a session's to keep.
#include "app/core/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

QByteArray contents(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A change is told only when a value really changes.
TEST(SettingsSessionTest, readOnceWrittenOnlyBySave)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    setenv("XDG_CONFIG_HOME", home.path().toUtf8().constData(), 1);
    {
        Settings user;
        user.key(5);
        user.voiceLeading(true);
        user.lastPadSet(QStringLiteral("/sets/user.xml"));
        user.latch(true);
        EXPECT_FALSE(user.latch()) << "the user's settings keep no latch";
    }
    const QString userFile = home.path() + "/pallomex/pallomex.conf";
    const QByteArray userBefore = contents(userFile);
    const QString folder = home.path() + "/session/Chord Pallomex.nXYZW";
    const QString file = folder + "/state.conf";

    {
        // A new session: nothing read from the user's, nothing written before the save.
        Settings session(file);
        EXPECT_TRUE(session.session());
        EXPECT_TRUE(session.loadProblem().empty());
        EXPECT_EQ(session.key(), 0);
        EXPECT_FALSE(session.voiceLeading());
        EXPECT_FALSE(session.windowShown()) << "a new session starts hidden";
        EXPECT_TRUE(session.lastPadSet().isEmpty());
        int changes = 0;
        session.onChange([&] { ++changes; });
        session.key(2);
        session.key(2);
        session.mode(3);
        session.voiceLeading(false);
        session.windowShown(true);
        session.latch(true);
        session.lastPadSet(QStringLiteral("/sets/other.xml"));
        session.folder(QStringLiteral("/sets"));
        EXPECT_EQ(changes, 4) << "a value set to what it was is no change";
        EXPECT_TRUE(session.lastPadSet().isEmpty());
        EXPECT_TRUE(session.folder().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(folder)) << "written before a save";
        std::string failure;
        ASSERT_TRUE(session.save(failure)) << failure;
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { "state.conf" })
            << "the temporary file was left beside it";
    }
    EXPECT_EQ(contents(userFile), userBefore) << "the user's settings were written";
    {
        QSettings written(file, QSettings::IniFormat);
        EXPECT_EQ(written.value("music/key").toInt(), 2);
        EXPECT_EQ(written.value("music/mode").toInt(), 3);
        EXPECT_EQ(written.value("midi/voiceLeading").toBool(), false);
        EXPECT_TRUE(written.value("play/latch").toBool());
        EXPECT_EQ(written.value("window/shown").toBool(), true);
        EXPECT_EQ(written.value("midi/program").toInt(), -1) << "every value is written";
        EXPECT_FALSE(written.contains("padSet/last"));
        EXPECT_FALSE(written.contains("padSet/folder"));
    }
    {
        // Opened again: what was saved; a save writes it over in one step.
        Settings again(file);
        EXPECT_EQ(again.key(), 2);
        EXPECT_EQ(again.mode(), 3);
        EXPECT_TRUE(again.windowShown());
        again.octave(6);
        std::string failure;
        ASSERT_TRUE(again.save(failure)) << failure;
        EXPECT_EQ(Settings(file).octave(), 6);
    }
    {
        // A file that cannot be read is said; a folder that cannot be made fails the save.
        QFile::setPermissions(file, QFileDevice::WriteOwner);
        Settings unreadable(file);
        if (!QFile(file).open(QIODevice::ReadOnly)) {
            EXPECT_NE(unreadable.loadProblem().find("Failed to load file: " + file.toStdString()),
                std::string::npos)
                << unreadable.loadProblem();
        }
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile blocker(home.path() + "/blocked");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Settings nowhere(home.path() + "/blocked/state.conf");
        std::string failure;
        EXPECT_FALSE(nowhere.save(failure));
        EXPECT_EQ(failure.rfind("Failed to save file: ", 0), 0u) << failure;
    }
    unsetenv("XDG_CONFIG_HOME");
}
