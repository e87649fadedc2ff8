// The first key press sounds: the real program on the test JACK server plays, on its first hit,
// the pad set named on its command line, then (started again without one) the pad set it opened
// last; --empty starts empty, --starter a first start with the starter set. A pad set that does
// not load says so in a box and on the console, and the pads stay empty.
#include "AppTestSupport.h"
#include "JackMidiSink.h"
#include "JackMidiSource.h"
#include "JackTestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Bytes = JackMidiSink::Bytes;

// One run of the program, its settings in home, up to its window and its ports.
class ProgramRun {
public:
    ProgramRun(const QTemporaryDir& home, const QStringList& args, JackMidiSink& synth,
        JackMidiSource& controller)
        : _synth(synth)
    {
        if (!apptest::startProgram(_program, args, apptest::programEnvironment(home.path())))
            return;
        const QString pid = QString::number(_program.processId());
        // Up once the splash has gone and the main window shows.
        apptest::waitUntil(
            [&] {
                _window = apptest::xdotool({ "search", "--all", "--onlyvisible", "--pid", pid,
                                               "--name", "^Chord Pallomex$" })
                              .trimmed();
                return (!_window.isEmpty() && !_window.contains('\n'))
                    || _program.state() != QProcess::Running;
            },
            30000);
        _up = !_window.isEmpty() && !_window.contains('\n')
            && apptest::waitUntil(
                [&] { return !JackTestServer::connections(synth.fullName()).empty(); }, 10000)
            && synth.warmUp(controller);
    }
    ~ProgramRun()
    {
        if (_program.state() == QProcess::Running) {
            _program.kill();
            _program.waitForFinished(3000);
        }
    }
    bool up() const { return _up; }
    // What pressing and releasing a key plays.
    std::vector<Bytes> tap(const char* key)
    {
        _synth.clear();
        apptest::xdotool({ "windowfocus", "--sync", _window });
        apptest::xdotool({ "key", "--clearmodifiers", key });
        _synth.waitForCount(2, std::chrono::milliseconds(1500));
        apptest::waitUntil([] { return false; }, 200);
        std::vector<Bytes> heard;
        for (const JackMidiSink::Message& m : _synth.messages())
            if (m.bytes.size() == 3 && (m.bytes[0] & 0xE0) == 0x80)
                heard.push_back(m.bytes);
        return heard;
    }
    bool shows(const QString& title) { return apptest::showsWindow(_program, title); }
    bool quit(QString& out)
    {
        apptest::xdotool({ "windowfocus", "--sync", _window });
        apptest::xdotool({ "key", "--clearmodifiers", "ctrl+q" });
        const bool ended = _program.waitForFinished(15000);
        out = QString::fromUtf8(_program.readAllStandardOutput());
        return ended && _program.exitCode() == 0;
    }
    QString output() { return QString::fromUtf8(_program.readAllStandardOutput()); }

private:
    JackMidiSink& _synth;
    QProcess _program;
    QString _window;
    bool _up = false;
};

class FirstPress : public testing::Test {
protected:
    void SetUp() override
    {
        PALLOMEX_REQUIRE_JACK();
        PALLOMEX_REQUIRE_TOOLS("xdotool");
        if (JackTestServer::alsaSequencerPresent())
            GTEST_SKIP() << "the ALSA sequencer opens here, so the program does not use JACK";
        ASSERT_TRUE(home.isValid());
    }
    QTemporaryDir home;
    JackMidiSource controller { "MPD Pads" };
    JackMidiSink synth { "FLUID Synth" };
};

} // namespace

TEST_F(FirstPress, ThePadSetOfTheCommandLineThenTheLastOneOpened)
{
    // Pad 0 of this file is the I triad in octave 4, pad 1 a seventh on II in octave 3.
    const QString file = QStringLiteral(PALLOMEX_TEST_DATA "/padset/small.xml");
    {
        ProgramRun run(home, { file }, synth, controller);
        ASSERT_TRUE(run.up()) << run.output().toStdString();
        EXPECT_EQ(run.tap("c"), apptest::struck({ 60, 64, 67 }));
        EXPECT_EQ(run.tap("v"), apptest::struck({ 50, 53, 57, 60 }));
        QString out;
        ASSERT_TRUE(run.quit(out)) << out.toStdString();
    }
    QSettings settings(home.filePath("config/pallomex/pallomex.conf"), QSettings::IniFormat);
    EXPECT_EQ(settings.value("padSet/last").toString(), QFileInfo(file).absoluteFilePath());
    {
        ProgramRun run(home, {}, synth, controller);
        ASSERT_TRUE(run.up()) << run.output().toStdString();
        EXPECT_EQ(run.tap("c"), apptest::struck({ 60, 64, 67 }))
            << "the last pad set was not opened";
    }
    {
        ProgramRun run(home, { "--empty" }, synth, controller);
        ASSERT_TRUE(run.up()) << run.output().toStdString();
        EXPECT_EQ(run.tap("c"), std::vector<Bytes> {}) << "--empty started with chords";
    }
}

TEST_F(FirstPress, TheStarterSetOnAFirstStart)
{
    ProgramRun run(home, { "--starter" }, synth, controller);
    ASSERT_TRUE(run.up()) << run.output().toStdString();
    EXPECT_EQ(run.tap("c"), apptest::struck({ 60, 64, 67 }));
    // Pad 8: the Seventh column's first row.
    EXPECT_EQ(run.tap("e"), apptest::struck({ 60, 64, 67, 71 }));
}

TEST_F(FirstPress, APadSetThatDoesNotLoadIsToldAndThePadsStayEmpty)
{
    QFile bad(home.filePath("bad.xml"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<PadController><Pad id=\"0\" inputNote=\"36\"><Chord octave=\"4\"");
    bad.close();
    for (const QString& file : { home.filePath("missing.xml"), home.filePath("bad.xml") }) {
        SCOPED_TRACE(file.toStdString());
        ProgramRun run(home, { file }, synth, controller);
        ASSERT_TRUE(run.up()) << run.output().toStdString();
        EXPECT_TRUE(run.shows(QStringLiteral("Pad set not opened"))) << "no message box";
        EXPECT_EQ(run.tap("c"), std::vector<Bytes> {});
        QString out;
        ASSERT_TRUE(run.quit(out)) << out.toStdString();
        EXPECT_TRUE(
            out.contains(file.endsWith("missing.xml") ? "No such file: " + file + "\n"
                                                      : "Failed to load file: " + file + ": "))
            << out.toStdString();
    }
}
