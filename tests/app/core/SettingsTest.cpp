#include "app/core/Settings.h"

#include <QDir>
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

// The tempo and the velocity curve, with their defaults where none or a bad value is kept.
TEST(SettingsTest, tempoAndVelocityCurveKeptByNameWithTheirDefaults)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    setenv("XDG_CONFIG_HOME", home.path().toUtf8().constData(), 1);
    const QString file = home.path() + "/pallomex/pallomex.conf";
    {
        Settings settings;
        EXPECT_EQ(settings.tempo(), 12000u);
        EXPECT_EQ(settings.velocityCurve(), VelocityCurve::Kind::LINEAR);
        settings.tempo(9850);
        settings.velocityCurve(VelocityCurve::Kind::SOFT);
    }
    QFile conf(file);
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    const QByteArray text = conf.readAll();
    conf.close();
    EXPECT_TRUE(text.contains("[play]\ntempo=98.5\nvelocityCurve=soft\n")) << text.toStdString();
    EXPECT_EQ(Settings().tempo(), 9850u);
    EXPECT_EQ(Settings().velocityCurve(), VelocityCurve::Kind::SOFT);
    for (const char* bad :
        { "tempo=fast\nvelocityCurve=loud\n", "tempo=400\nvelocityCurve=\n", "tempo=19.9\n" }) {
        // A folder of its own each: QSettings keeps what it read of a file.
        QTemporaryDir other;
        ASSERT_TRUE(other.isValid() && QDir(other.path()).mkpath("pallomex"));
        setenv("XDG_CONFIG_HOME", other.path().toUtf8().constData(), 1);
        QFile badFile(other.path() + "/pallomex/pallomex.conf");
        ASSERT_TRUE(badFile.open(QIODevice::WriteOnly));
        badFile.write(QByteArray("[play]\n") + bad);
        badFile.close();
        Settings settings;
        EXPECT_EQ(settings.tempo(), 12000u) << bad;
        EXPECT_EQ(settings.velocityCurve(), VelocityCurve::Kind::LINEAR) << bad;
    }
    unsetenv("XDG_CONFIG_HOME");
}
