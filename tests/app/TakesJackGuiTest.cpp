// Takes in the real program on the test JACK server: everything the synthesiser hears is
// recorded, takes part at the silence (shortened by PALLOMEX_TAKE_SILENCE, so that the test does
// not wait ten seconds), and takes are saved by SIGUSR1 with a pad held, and from the File menu's
// dialogs, typed into as a player does. The files are read back with python3-mido and their
// onsets held against the frames the synthesiser heard.
#include "AppTestSupport.h"
#include "JackMidiSink.h"
#include "JackMidiSource.h"
#include "JackTestServer.h"
#include "SmfDump.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>

namespace {

using Bytes = JackMidiSink::Bytes;

// The program's console, gathered as it comes.
class Console {
public:
    explicit Console(QProcess& program)
        : _program(program)
    {
    }
    // Waits for a line that starts so; the rest of it, or empty after the time.
    std::string waitFor(const std::string& start, int timeoutMs = 10000)
    {
        std::string found;
        apptest::waitUntil(
            [&] {
                _text += _program.readAllStandardOutput().toStdString();
                std::size_t at = 0;
                while ((at = _text.find(start, at)) != std::string::npos) {
                    if (at == 0 || _text[at - 1] == '\n') {
                        const std::size_t end = _text.find('\n', at);
                        if (end == std::string::npos)
                            return false;
                        found = _text.substr(at + start.size(), end - at - start.size());
                        _text.erase(0, end + 1);
                        return true;
                    }
                    ++at;
                }
                return false;
            },
            timeoutMs);
        return found;
    }
    std::string text() { return _text += _program.readAllStandardOutput().toStdString(); }

private:
    QProcess& _program;
    std::string _text;
};

// "PATH (4 chords, 0:01)" as the console says it: the path.
QString pathOf(const std::string& said)
{
    return QString::fromStdString(said.substr(0, said.rfind(" (")));
}

bool isOn(const Bytes& b)
{
    return b.size() == 3 && (b[0] & 0xF0) == 0x90 && b[2] != 0;
}

class TakesOnJack : public testing::Test {
protected:
    void SetUp() override
    {
        PALLOMEX_REQUIRE_JACK();
        PALLOMEX_REQUIRE_TOOLS("xdotool");
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment env = apptest::programEnvironment(home.path());
        env.insert("XDG_MUSIC_DIR", home.path() + "/Music");
        env.insert("XDG_CACHE_HOME", home.path() + "/cache");
        env.insert("PALLOMEX_TAKE_SILENCE", "1.5");
        ASSERT_TRUE(apptest::startProgram(program, { "--starter" }, env));
        window = apptest::mainWindow(program);
        ASSERT_FALSE(window.isEmpty()) << console.text();
        ASSERT_TRUE(apptest::waitUntil(
            [&] { return !JackTestServer::connections(synth.fullName()).empty(); }, 10000));
        ASSERT_TRUE(synth.warmUp(controller));
    }
    void TearDown() override
    {
        if (program.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        if (!program.waitForFinished(15000)) {
            program.kill();
            program.waitForFinished(3000);
            ADD_FAILURE() << "the program did not end";
        }
        EXPECT_EQ(program.exitCode(), 0);
    }

    // Pad p hit from the controller, held for a while, and let go (unless held on).
    void hit(int pad, int heldMs = 120, bool release = true)
    {
        controller.send({ 0x90, static_cast<unsigned char>(36 + pad), 100 });
        apptest::waitUntil([] { return false; }, heldMs);
        if (release)
            controller.send({ 0x80, static_cast<unsigned char>(36 + pad), 0 });
        apptest::waitUntil([] { return false; }, 60);
    }
    // Types into the program's dialog of this title, as a player does.
    bool typeIntoDialog(const QString& title, const QStringList& keys)
    {
        if (!apptest::showsWindow(program, title))
            return false;
        const QString dialog = apptest::windowsTitled(program, title).split('\n').first();
        apptest::xdotool({ "windowfocus", "--sync", dialog });
        for (const QString& key : keys)
            apptest::xdotool(key.startsWith("type:")
                    ? QStringList({ "type", "--delay", "20", key.mid(5) })
                    : QStringList({ "key", "--clearmodifiers", key }));
        return true;
    }

    JackMidiSource controller { "MPD Pads" };
    JackMidiSink synth { "FLUID Synth" };
    QTemporaryDir home;
    QProcess program;
    Console console { program };
    QString window;
};

} // namespace

// Two takes a silence apart, the last pad still held: SIGUSR1 saves the last take into the
// music folder's Pallomex/ (its held chord ending at the save), with its onsets where the
// synthesiser heard them; Control+M saves it through the dialog, into the music folder with the
// take's name; Control+Shift+M saves both takes and the silence between them, as typed.
TEST_F(TakesOnJack, recordsSplitsAtTheSilenceAndSavesBySignalAndFromTheMenu)
{
    hit(0);
    hit(1);
    apptest::waitUntil([] { return false; }, 2200);
    synth.clear();
    hit(2);
    hit(3, 80);
    hit(4);
    hit(8, 0, false);
    ASSERT_TRUE(synth.waitForCount(3 * 3 * 2 + 4));
    apptest::waitUntil([] { return false; }, 400);
    const std::vector<JackMidiSink::Message> heard = synth.messages();

    ::kill(static_cast<pid_t>(program.processId()), SIGUSR1);
    const std::string said = console.waitFor("Take saved: ");
    ASSERT_FALSE(said.empty()) << console.text();
    // About a second and a half from its first note to the save; a loaded machine takes longer.
    EXPECT_TRUE(QRegularExpression(" \\(4 chords, 0:0\\d\\)$")
                    .match(QString::fromStdString(said))
                    .hasMatch())
        << said;
    const QString signalled = pathOf(said);
    EXPECT_EQ(QFileInfo(signalled).absolutePath(), home.path() + "/Music/Pallomex");
    EXPECT_TRUE(QRegularExpression("^pallomex-\\d{8}-\\d{6}\\.mid$")
                    .match(QFileInfo(signalled).fileName())
                    .hasMatch());
    const SmfDump take(signalled.toStdString());
    ASSERT_TRUE(take.ok()) << take.error();
    EXPECT_EQ(take.format(), 1);
    EXPECT_EQ(take.ticksPerBeat(), 960);
    EXPECT_EQ(take.markers(), std::vector<std::string>({ "iii", "IV", "V", "I maj7" }));
    ASSERT_EQ(take.of("set_tempo").size(), 1u);
    EXPECT_EQ(take.of("set_tempo")[0].values[0], 500000);

    // The onsets against the frames the synthesiser heard them at, from the take's first.
    std::vector<double> played, written;
    const std::uint32_t first = heard.front().frame;
    for (const JackMidiSink::Message& m : heard)
        if (isOn(m.bytes))
            played.push_back(static_cast<std::uint32_t>(m.frame - first) / 48000.0);
    std::vector<SmfDump::Event> offs;
    for (const SmfDump::Event& e : take.track(1)) {
        if (e.kind == "note_on" && e.values[2] != 0)
            written.push_back(e.seconds);
        else if (e.kind == "note_off" || e.kind == "note_on")
            offs.push_back(e);
    }
    ASSERT_EQ(written.size(), played.size());
    ASSERT_EQ(written.size(), 13u);
    for (std::size_t i = 0; i < written.size(); ++i)
        EXPECT_NEAR(written[i], played[i], 0.001) << "onset " << i;
    // The held seventh ends at the save, after everything the synthesiser heard.
    ASSERT_EQ(offs.size(), 13u);
    for (std::size_t i = offs.size() - 4; i < offs.size(); ++i)
        EXPECT_GT(offs[i].seconds, played.back() + 0.3);
    controller.send({ 0x80, 44, 0 });

    // Control+M: the dialog starts in the music folder with the take's name; Return takes it.
    apptest::xdotool({ "windowfocus", "--sync", window });
    apptest::xdotool({ "key", "--clearmodifiers", "ctrl+m" });
    ASSERT_TRUE(typeIntoDialog("Save Take as MIDI", { "Return" }));
    const QString fromMenu = pathOf(console.waitFor("Take saved: "));
    EXPECT_EQ(fromMenu, home.path() + "/Music/" + QFileInfo(signalled).fileName());
    EXPECT_EQ(SmfDump(fromMenu.toStdString()).markers(), take.markers());

    // Control+Shift+M: everything, under the name typed; ".mid" is added.
    apptest::xdotool({ "windowfocus", "--sync", window });
    apptest::xdotool({ "key", "--clearmodifiers", "ctrl+shift+m" });
    ASSERT_TRUE(typeIntoDialog("Save All as MIDI", { "ctrl+a", "type:both takes", "Return" }));
    const QString all = pathOf(console.waitFor("Take saved: "));
    EXPECT_EQ(all, home.path() + "/Music/both takes.mid");
    const SmfDump both(all.toStdString());
    ASSERT_TRUE(both.ok()) << both.error();
    EXPECT_EQ(both.markers(), std::vector<std::string>({ "I", "ii", "iii", "IV", "V", "I maj7" }));
    const std::vector<SmfDump::Event> marks = both.of("marker");
    EXPECT_GT(marks[2].seconds - marks[1].seconds, 2.0) << "the silence between the takes";
}

namespace {

// The program at a tempo of the settings' (beats a minute).
class StyledTakesOnJack : public TakesOnJack, public testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        QSettings settings(home.path() + "/config/pallomex/pallomex.conf", QSettings::IniFormat);
        settings.setValue("play/tempo", GetParam());
        settings.sync();
        TakesOnJack::SetUp();
    }
    void keys(const QStringList& names)
    {
        apptest::xdotool({ "windowfocus", "--sync", window });
        for (const QString& name : names)
            apptest::xdotool({ "key", "--clearmodifiers", name });
        apptest::waitUntil([] { return false; }, 200);
    }
};

} // namespace

// A strum, then an arpeggio held over several steps, at the settings' tempo: the take has that
// tempo, every note-on where the synthesiser heard it (its own frame, not the hit's) and every
// note its off.
TEST_P(StyledTakesOnJack, aStrumAndAnArpeggioAreKeptAtTheirOwnTimes)
{
    const int bpm = GetParam();
    keys({ "s" });
    synth.clear();
    hit(0, 300);
    keys({ "s", "s", "s" });
    // 1/8 steps: 30 / bpm seconds each, some five of them.
    hit(3, 5 * 30000 / bpm);
    apptest::waitUntil([] { return false; }, 600);
    const std::vector<JackMidiSink::Message> heard = synth.messages();
    ::kill(static_cast<pid_t>(program.processId()), SIGUSR1);
    const QString saved = pathOf(console.waitFor("Take saved: "));
    ASSERT_FALSE(saved.isEmpty()) << console.text();
    const SmfDump take(saved.toStdString());
    ASSERT_TRUE(take.ok()) << take.error();
    ASSERT_EQ(take.of("set_tempo").size(), 1u);
    EXPECT_EQ(take.of("set_tempo")[0].values[0], std::lround(60e6 / bpm));

    std::vector<double> played, written;
    ASSERT_FALSE(heard.empty());
    ASSERT_TRUE(isOn(heard.front().bytes));
    const std::uint32_t first = heard.front().frame;
    for (const JackMidiSink::Message& m : heard)
        if (isOn(m.bytes))
            played.push_back(static_cast<std::uint32_t>(m.frame - first) / 48000.0);
    int open = 0;
    for (const SmfDump::Event& e : take.track(1)) {
        if (e.kind == "note_on" && e.values[2] != 0) {
            written.push_back(e.seconds);
            ++open;
        } else if (e.kind == "note_off" || e.kind == "note_on") {
            --open;
        }
    }
    EXPECT_EQ(open, 0) << "a note-on without its off";
    // Three strummed notes and at least four steps.
    EXPECT_GE(played.size(), 7u);
    ASSERT_EQ(written.size(), played.size());
    for (std::size_t i = 0; i < written.size(); ++i)
        EXPECT_NEAR(written[i], played[i], 0.001) << "onset " << i;
    // The strum's notes 25 ms apart, not at the hit's instant.
    EXPECT_NEAR(played[1] - played[0], 0.025, 0.001);
}

INSTANTIATE_TEST_SUITE_P(Tempos, StyledTakesOnJack, testing::Values(90, 150));
