// The program without a display (--no-gui, -g) on the test JACK server, with DISPLAY and
// WAYLAND_DISPLAY unset: it loads no platform plugin and no GL driver, plays the controller's pads
// in play mode, follows the synthesiser when it goes and comes back, says the status line on the
// console one line a change, and quits on SIGINT, SIGTERM and SIGHUP with every note off, what it
// learned saved and exit code 0. Started without a display and without --no-gui it says so in
// one line and ends with code 1 before any JACK client opens.
#include "ProgramHeadless.h"

#include "JackClientWatch.h"
#include "control/ControlsFile.h"
#include "midi/MidiPortPolicy.h"
#include "stat/HistoryFile.h"

#include <QDir>
#include <QSettings>

#include <memory>

namespace {

using Bytes = JackMidiSink::Bytes;
using headless::waitUntil;

class HeadlessProgram : public headless::OnJack {
protected:
    // Started with args, up once its output is on the synthesiser and the path warmed up.
    void startPlaying(const QStringList& args)
    {
        ASSERT_TRUE(program.start(args, env));
        playing();
    }
    // The note messages the synthesiser heard for one message of the controller.
    std::vector<Bytes> heardFor(const Bytes& message, std::size_t count)
    {
        synth->clear();
        EXPECT_TRUE(controller.send(message));
        synth->waitForCount(count, std::chrono::milliseconds(3000));
        std::vector<Bytes> notes;
        for (const JackMidiSink::Message& m : synth->messages())
            if (m.bytes.size() == 3 && (m.bytes[0] & 0xE0) == 0x80)
                notes.push_back(m.bytes);
        return notes;
    }
};

} // namespace

TEST_F(HeadlessProgram, PlaysWithoutAnyDisplayOrGlAndFollowsTheSynthesiser)
{
    JackClientWatch watch;
    startPlaying({ "--no-gui", "--starter" });
    EXPECT_TRUE(watch.saw(MidiPortPolicy::JACK_CLIENT));
    ASSERT_TRUE(program.waitForOutput("Key: C    Mode: Major    Play    Suggest Mode: Tonal"))
        << program.output().toStdString();
    const QString maps = program.maps();
    ASSERT_FALSE(maps.isEmpty());
    for (const char* loaded : { "/platforms/", "_dri.so", "libGLX_mesa", "libEGL_mesa" })
        EXPECT_FALSE(maps.contains(QLatin1String(loaded))) << loaded << " is mapped";
    // Its one client holds both ports, under the program's usual name.
    const std::vector<std::string> sinks = JackTestServer::midiPorts(false);
    EXPECT_NE(std::find(sinks.begin(), sinks.end(),
                  std::string(MidiPortPolicy::JACK_CLIENT) + ":" + MidiPortPolicy::INPUT_PORT),
        sinks.end());

    // Pad 0 of the starter set: the I triad in octave 4, at the controller's velocity.
    EXPECT_EQ(heardFor({ 0x90, 36, 90 }, 3),
        (std::vector<Bytes> { { 0x90, 60, 90 }, { 0x90, 64, 90 }, { 0x90, 67, 90 } }));
    EXPECT_EQ(heardFor({ 0x80, 36, 0 }, 3).size(), 3u);

    // The synthesiser goes: the console says so; another comes: it is used.
    synth.reset();
    EXPECT_TRUE(program.waitForOutput(
        "Key: C    Mode: Major    Play    No synthesiser connected: nothing will sound"))
        << program.output().toStdString();
    synth = std::make_unique<JackMidiSink>("FLUID Again");
    ASSERT_TRUE(
        waitUntil([&] { return !JackTestServer::connections(synth->fullName()).empty(); }, 10000))
        << program.output().toStdString();
    const int lines = program.output().count('\n');
    ASSERT_TRUE(waitUntil(
        [&] {
            return program.output().endsWith(
                "Key: C    Mode: Major    Play    Suggest Mode: Tonal\n");
        },
        5000))
        << program.output().toStdString();
    EXPECT_GT(program.output().count('\n'), lines);
    ASSERT_TRUE(synth->warmUp(controller));
    EXPECT_EQ(heardFor({ 0x90, 36, 100 }, 3).size(), 3u) << "nothing reached the new synthesiser";
    EXPECT_EQ(program.stop(SIGTERM), 0) << program.output().toStdString();
    EXPECT_EQ(headless::stillSounding(synth->messages()), 0);
}

TEST_F(HeadlessProgram, EachQuittingSignalQuitsWithNotesOffAndWhatWasLearnedSaved)
{
    const QString history = home.path() + "/data/pallomex/history.txt";
    for (int signal : { SIGINT, SIGTERM, SIGHUP }) {
        SCOPED_TRACE(signal);
        QFile::remove(history);
        startPlaying({ "-g", "--starter" });
        // I, then V held: play mode counts what follows what.
        heardFor({ 0x90, 36, 100 }, 3);
        heardFor({ 0x80, 36, 0 }, 3);
        EXPECT_EQ(heardFor({ 0x90, 40, 100 }, 3).size(), 3u);
        synth->clear();
        EXPECT_EQ(program.stop(signal), 0) << program.output().toStdString();
        EXPECT_TRUE(synth->waitForCount(3)) << "the held chord was not turned off";
        EXPECT_EQ(headless::stillSounding(synth->messages()), 0);
        PadStatistics::Snapshot learned;
        std::string reason;
        ASSERT_EQ(
            HistoryFile(history.toStdString()).read(learned, reason), HistoryFile::Read::LOADED)
            << reason;
        std::uint32_t counted = 0;
        for (std::uint32_t count : learned.transitions)
            counted += count;
        EXPECT_EQ(counted, 1u) << "the hits were not counted";
    }
}

TEST_F(HeadlessProgram, TheSettingsAndThePadSetAsWithAWindow)
{
    {
        QSettings settings(home.path() + "/config/pallomex/pallomex.conf", QSettings::IniFormat);
        settings.setValue("music/key", 2);
        settings.setValue("music/mode", 1);
        settings.setValue("midi/voiceLeading", true);
        settings.setValue("suggest/mode", 2);
        settings.setValue("midi/program", 19);
    }
    synth->clear();
    startPlaying({ "--no-gui", QStringLiteral(PALLOMEX_TEST_DATA "/padset/small.xml") });
    EXPECT_TRUE(program.waitForOutput(
        "Key: D    Mode: Minor    Play    Voice leading    Suggest Mode: Learned"))
        << program.output().toStdString();
    // Pad 0 of the file, the I triad, in D minor.
    EXPECT_EQ(heardFor({ 0x90, 36, 100 }, 3),
        (std::vector<Bytes> { { 0x90, 62, 100 }, { 0x90, 65, 100 }, { 0x90, 69, 100 } }));
    heardFor({ 0x80, 36, 0 }, 3);
    // The new synthesiser hears the instrument.
    synth = std::make_unique<JackMidiSink>("FLUID Again");
    ASSERT_TRUE(synth->waitForCount(1, std::chrono::milliseconds(10000)))
        << program.output().toStdString();
    EXPECT_EQ(synth->messages().front().bytes, (Bytes { 0xC0, 19 }));
    EXPECT_EQ(program.stop(SIGTERM), 0);
    QSettings settings(home.path() + "/config/pallomex/pallomex.conf", QSettings::IniFormat);
    EXPECT_EQ(settings.value("padSet/last").toString(),
        QFileInfo(QStringLiteral(PALLOMEX_TEST_DATA "/padset/small.xml")).absoluteFilePath());
}

TEST_F(HeadlessProgram, WithoutADisplayAndWithoutNoGuiItRefusesBeforeAnyPortOpens)
{
    JackClientWatch watch;
    ASSERT_TRUE(program.start({ "--starter" }, env));
    EXPECT_EQ(program.finish(), 1);
    const QString said = program.errors() + program.output();
    EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
    EXPECT_TRUE(said.contains("needs a display")) << said.toStdString();
    EXPECT_TRUE(said.contains("--no-gui")) << said.toStdString();
    EXPECT_FALSE(watch.saw(MidiPortPolicy::JACK_CLIENT)) << "a JACK client was opened";
}

// Without a screen the takes are kept too: SIGUSR1 saves the last one into the music folder,
// with its chords, and the program plays on.
TEST_F(HeadlessProgram, SigusrOneSavesTheLastTake)
{
    env.insert("XDG_MUSIC_DIR", home.path() + "/Music");
    startPlaying({ "--no-gui", "--starter" });
    heardFor({ 0x90, 36, 100 }, 3);
    heardFor({ 0x80, 36, 0 }, 3);
    heardFor({ 0x90, 40, 100 }, 3);
    heardFor({ 0x80, 40, 0 }, 3);
    // The keeper drains the output's record a few times a second.
    waitUntil([] { return false; }, 400);
    ASSERT_TRUE(program.signal(SIGUSR1));
    ASSERT_TRUE(program.waitForOutput("Take saved: ")) << program.output().toStdString();
    const QStringList files = QDir(home.path() + "/Music/Pallomex").entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(program.output().contains("(2 chords, ")) << program.output().toStdString();
    EXPECT_EQ(heardFor({ 0x90, 36, 100 }, 3).size(), 3u) << "it stopped playing";
    heardFor({ 0x80, 36, 0 }, 3);
    EXPECT_EQ(program.stop(SIGTERM), 0);
}

// The controls file as with a window: bound controls run their commands without a screen (key
// up on the pads, the next style, save-take), and the learn command learns a control: the next
// bound control moved picks its command, the next unbound one binds to it and is kept.
TEST_F(HeadlessProgram, ControlsRunAndLearnWithoutAScreen)
{
    const std::string file = (home.path() + "/config/pallomex/controls.xml").toStdString();
    const auto cc = [](std::uint8_t number) {
        return ControlSource { ControlSource::CC, 0, number };
    };
    std::string reason;
    ASSERT_TRUE(ControlsFile(file).write(
        { { cc(20), ControlCommand::KEY_UP }, { cc(21), ControlCommand::STYLE_NEXT },
            { cc(22), ControlCommand::LEARN }, { cc(23), ControlCommand::SAVE_TAKE } },
        reason))
        << reason;
    env.insert("XDG_MUSIC_DIR", home.path() + "/Music");
    startPlaying({ "--no-gui", "--starter" });
    // The first status line comes once the controls are read.
    ASSERT_TRUE(program.waitForOutput("Key: C    Mode: Major")) << program.output().toStdString();
    const auto press = [&](std::uint8_t number) {
        EXPECT_TRUE(controller.send({ 0xB0, number, 127 }));
        EXPECT_TRUE(controller.send({ 0xB0, number, 0 }));
        waitUntil([] { return false; }, 300);
    };
    press(20);
    EXPECT_EQ(heardFor({ 0x90, 36, 100 }, 3),
        (std::vector<Bytes> { { 0x90, 61, 100 }, { 0x90, 65, 100 }, { 0x90, 68, 100 } }));
    heardFor({ 0x80, 36, 0 }, 3);
    press(21);
    EXPECT_TRUE(program.waitForOutput("Play style: Strum up")) << program.output().toStdString();
    // And in the status line, as the window shows it.
    EXPECT_TRUE(program.waitForOutput("Play    Strum up 25 ms")) << program.output().toStdString();

    press(22);
    EXPECT_TRUE(program.waitForOutput("Learn: move a bound control to pick its command"));
    press(20);
    EXPECT_TRUE(program.waitForOutput("Learn: move a control for Key up"));
    press(25);
    ASSERT_TRUE(program.waitForOutput("Bound CC 25 on channel 1 to Key up"))
        << program.output().toStdString();
    press(25);
    const std::vector<Bytes> d = heardFor({ 0x90, 36, 100 }, 3);
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d.front(), (Bytes { 0x90, 62, 100 })) << "the learned control ran no key up";
    heardFor({ 0x80, 36, 0 }, 3);
    std::vector<ControlBinding> kept;
    ASSERT_EQ(ControlsFile(file).read(kept, reason), ControlsFile::Read::LOADED) << reason;
    EXPECT_EQ(kept.size(), 5u);

    waitUntil([] { return false; }, 400);
    press(23);
    EXPECT_TRUE(program.waitForOutput("Take saved: ")) << program.output().toStdString();
    EXPECT_EQ(program.stop(SIGTERM), 0);
}
