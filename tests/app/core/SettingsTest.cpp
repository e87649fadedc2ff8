#include "app/core/Settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

// The settings live in one file under the configuration folder of the moment, and what one run
// sets the next one reads.
TEST(SettingsTest, keptUnderTheConfigurationFolderBetweenRuns)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    setenv("XDG_CONFIG_HOME", home.path().toUtf8().constData(), 1);
    {
        Settings settings;
        EXPECT_EQ(settings.fileName(), home.path() + "/pallomex/pallomex.conf");
        EXPECT_TRUE(settings.lastPadSet().isEmpty());
        EXPECT_FALSE(settings.voiceLeading());
        settings.lastPadSet(QStringLiteral("/sets/live.xml"));
        settings.voiceLeading(true);
    }
    EXPECT_TRUE(QFile::exists(home.path() + "/pallomex/pallomex.conf"));
    Settings next;
    EXPECT_EQ(next.lastPadSet(), QStringLiteral("/sets/live.xml"));
    EXPECT_TRUE(next.voiceLeading());
    unsetenv("XDG_CONFIG_HOME");
}
