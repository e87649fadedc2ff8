// Quitting by signal is quitting: the real program on the test JACK server, with a chord held
// from the keyboard in play mode, ends with exit code 0 on SIGTERM, SIGINT and SIGHUP alike, the
// synthesiser has heard every note it was sent turned off, and what the hits taught the
// statistics is in the history file. A signal during the start-up stages
// ends it as soon as the stage is done, also with exit code 0.
#include "AppTestSupport.h"
#include "JackMidiSink.h"
#include "JackMidiSource.h"
#include "JackTestServer.h"
#include "stat/HistoryFile.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <map>

namespace {

// Notes a synthesiser still sounds after everything it heard.
int stillSounding(const std::vector<JackMidiSink::Message>& messages, int& ons)
{
    std::map<int, int> on;
    ons = 0;
    for (const JackMidiSink::Message& m : messages) {
        if (m.bytes.size() < 3 || (m.bytes[0] & 0xE0) != 0x80)
            continue;
        const int key = (m.bytes[0] & 0x0F) * 128 + m.bytes[1];
        if ((m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0) {
            ++on[key];
            ++ons;
        } else {
            on[key] = 0;
        }
    }
    int sounding = 0;
    for (const auto& [key, count] : on)
        sounding += count > 0 ? 1 : 0;
    return sounding;
}

// The program with empty pads, up to its window and ports; then the selector's chord onto pad 0,
// play mode, pad 0 hit once and then held from the keyboard until the caller lets it go (the
// statistics count I -> I). The window, or empty.
QString startHoldingPadZero(QProcess& program, JackMidiSource& controller, JackMidiSink& synth,
    const QProcessEnvironment& env = apptest::programEnvironment())
{
    if (!apptest::startProgram(program, { "--empty" }, env))
        return QString();
    const QString window = apptest::mainWindow(program);
    if (window.isEmpty()
        || !apptest::waitUntil(
            [&] { return !JackTestServer::connections(synth.fullName()).empty(); }, 10000)
        || !synth.warmUp(controller))
        return QString();
    apptest::xdotool({ "windowfocus", "--sync", window });
    apptest::xdotool({ "key", "--clearmodifiers", "ctrl+Return" });
    apptest::xdotool({ "key", "--clearmodifiers", "space" });
    apptest::xdotool({ "key", "--clearmodifiers", "c" });
    if (!synth.waitForCount(6))
        return QString();
    synth.clear();
    apptest::xdotool({ "keydown", "c" });
    return synth.waitForCount(3) ? window : QString();
}

// How often I followed I in the history file the program left in home; -1 when none is read.
long savedTonicRepeats(const QTemporaryDir& home)
{
    PadStatistics::Snapshot saved;
    std::string reason;
    if (HistoryFile(home.filePath("data/pallomex/history.txt").toStdString()).read(saved, reason)
        != HistoryFile::Read::LOADED)
        return -1;
    return saved.transitions[0];
}

class QuitSignal : public testing::TestWithParam<int> { };

} // namespace

TEST_P(QuitSignal, EndsTheProgramWithEveryNoteOffAndExitCodeZero)
{
    PALLOMEX_REQUIRE_JACK();
    PALLOMEX_REQUIRE_TOOLS("xdotool");
    if (JackTestServer::alsaSequencerPresent())
        GTEST_SKIP() << "the ALSA sequencer opens here, so the program does not use JACK";
    JackMidiSource controller("MPD Pads");
    JackMidiSink synth("FLUID Synth");
    QProcess program;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_FALSE(
        startHoldingPadZero(program, controller, synth, apptest::programEnvironment(home.path()))
            .isEmpty())
        << "pad 0 did not sound; " << program.readAllStandardOutput().toStdString();
    int ons = 0;

    ::kill(static_cast<pid_t>(program.processId()), GetParam());
    const bool ended = program.waitForFinished(15000);
    apptest::xdotool({ "keyup", "c" });
    if (!ended) {
        program.kill();
        program.waitForFinished(3000);
    }
    ASSERT_TRUE(ended) << "signal " << GetParam() << " did not end the program";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    synth.waitForCount(6, std::chrono::milliseconds(1000));
    EXPECT_EQ(stillSounding(synth.messages(), ons), 0) << "notes hang after the signal";
    EXPECT_EQ(ons, 3);
    EXPECT_EQ(savedTonicRepeats(home), 1) << "I -> I was not saved";
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, testing::Values(SIGTERM, SIGINT, SIGHUP),
    [](const testing::TestParamInfo<int>& info) {
        return std::string(info.param == SIGTERM ? "TERM" : info.param == SIGINT ? "INT" : "HUP");
    });

TEST(QuitSignalAtStart, EndsTheStartUpWithExitCodeZero)
{
    QProcess program;
    ASSERT_TRUE(apptest::startProgram(program, { "--empty" }));
    QElapsedTimer clock;
    clock.start();
    // Within the second stage of nine, half a second each.
    apptest::waitUntil([] { return false; }, 800);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(15000);
    if (!ended) {
        program.kill();
        program.waitForFinished(3000);
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_LT(clock.elapsed(), 4000) << "the start-up went on to its end";
}

// The desktop session ends: the X server goes while a chord is held. The toolkit ends the program
// at once; the notes go off before it does.
TEST(QuitWithTheDisplay, TheNotesGoOffWhenTheXConnectionBreaks)
{
    PALLOMEX_REQUIRE_JACK();
    PALLOMEX_REQUIRE_TOOLS("xdotool", "Xvfb");
    if (JackTestServer::alsaSequencerPresent())
        GTEST_SKIP() << "the ALSA sequencer opens here, so the program does not use JACK";
    // An X server of the test's own, on a display it picks itself (-displayfd): sockets and locks
    // that servers killed before left behind are its business, not the test's.
    QProcess xvfb;
    QString display;
    xvfb.start("Xvfb", { "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp" });
    if (xvfb.waitForStarted(3000)
        && apptest::waitUntil([&] { return xvfb.canReadLine(); }, 10000)) {
        bool ok = false;
        const int n = QString::fromUtf8(xvfb.readLine()).trimmed().toInt(&ok);
        if (ok)
            display = QString(":%1").arg(n);
    }
    ASSERT_FALSE(display.isEmpty()) << "no Xvfb of the test's own";
    const QByteArray ownDisplay = qgetenv("DISPLAY");
    qputenv("DISPLAY", display.toUtf8());
    struct Restore {
        QByteArray value;
        QProcess& xvfb;
        ~Restore()
        {
            qputenv("DISPLAY", value);
            xvfb.kill();
            xvfb.waitForFinished(3000);
        }
    } restore { ownDisplay, xvfb };

    JackMidiSource controller("MPD Pads");
    JackMidiSink synth("FLUID Synth");
    QProcess program;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_FALSE(
        startHoldingPadZero(program, controller, synth, apptest::programEnvironment(home.path()))
            .isEmpty())
        << "pad 0 did not sound; " << program.readAllStandardOutput().toStdString();

    xvfb.kill();
    xvfb.waitForFinished(3000);
    const bool ended = program.waitForFinished(15000);
    if (!ended) {
        program.kill();
        program.waitForFinished(3000);
    }
    ASSERT_TRUE(ended) << "the program outlived its display";
    synth.waitForCount(6, std::chrono::milliseconds(1000));
    int ons = 0;
    EXPECT_EQ(stillSounding(synth.messages(), ons), 0) << "notes hang after the display went";
    EXPECT_EQ(ons, 3);
    EXPECT_EQ(savedTonicRepeats(home), 1) << "I -> I was not saved";
}
