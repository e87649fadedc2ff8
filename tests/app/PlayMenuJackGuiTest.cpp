// The play styles in the real program on the test JACK server, driven as a player drives it:
// a pad set file that strums, the settings' tempo and velocity curve, S to an arpeggio, K to
// latch it, MIDI clock from the controller, 8 for the tempo, and quitting while the arpeggio
// runs. The synthesiser records the frame of everything it hears: the frames are checked, and
// nothing is left sounding.
#include "AppTestSupport.h"
#include "JackMidiSink.h"
#include "JackMidiSource.h"
#include "JackTestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <thread>

namespace {

using Bytes = JackMidiSink::Bytes;
using Heard = std::vector<JackMidiSink::Message>;
using namespace std::chrono_literals;

struct Note {
    std::uint32_t frame;
    int note;
    int velocity;
};

std::vector<Note> ons(const Heard& heard)
{
    std::vector<Note> notes;
    for (const JackMidiSink::Message& m : heard)
        if (m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0)
            notes.push_back({ m.frame, m.bytes[1], m.bytes[2] });
    return notes;
}

int sounding(const Heard& heard)
{
    std::map<int, int> on;
    for (const JackMidiSink::Message& m : heard)
        if (m.bytes.size() == 3 && (m.bytes[0] & 0xE0) == 0x80)
            on[m.bytes[1]] = (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0;
    int count = 0;
    for (const auto& [note, value] : on)
        count += value;
    return count;
}

std::int64_t gap(const Note& later, const Note& earlier)
{
    return static_cast<std::int32_t>(later.frame - earlier.frame);
}

void writeText(const QString& name, const std::string& text)
{
    QDir().mkpath(QFileInfo(name).path());
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

// Pad 0: C E G; pad 1: F A C. The pad set strums up, 25 ms apart.
const char* const PAD_SET = R"(<?xml version="1.0"?>
<PadController>
    <Pad id="0" inputNote="36">
        <Chord octave="4" label="I">
            <ScaleValues>
                <ScaleValue note="1" />
                <ScaleValue note="3" />
                <ScaleValue note="5" />
            </ScaleValues>
        </Chord>
    </Pad>
    <Pad id="1" inputNote="37">
        <Chord octave="4" label="IV">
            <ScaleValues>
                <ScaleValue note="4" />
                <ScaleValue note="6" />
                <ScaleValue note="8" />
            </ScaleValues>
        </Chord>
    </Pad>
    <Play style="strum-up" step="25" rate="1/8" gate="50" octaves="1" />
</PadController>
)";

} // namespace

TEST(PlayStylesInTheProgram, StrumArpeggioLatchClockAndTempoOnJack)
{
    PALLOMEX_REQUIRE_JACK();
    PALLOMEX_REQUIRE_TOOLS("xdotool");
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    writeText(
        home.filePath("config/pallomex/pallomex.conf"), "[play]\ntempo=150\nvelocityCurve=soft\n");
    const QString set = home.filePath("strum.xml");
    writeText(set, PAD_SET);

    JackMidiSource controller("MPD Pads");
    JackMidiSink synth("FLUID Synth");
    QProcess program;
    ASSERT_TRUE(apptest::startProgram(program, { set }, apptest::programEnvironment(home.path())));
    std::string out;
    const auto console = [&] { return out += program.readAllStandardOutput().toStdString(); };
    const auto said = [&](const std::string& line) {
        return apptest::waitUntil([&] { return console().find(line) != std::string::npos; }, 10000);
    };
    const QString window = apptest::mainWindow(program);
    ASSERT_FALSE(window.isEmpty()) << console();
    ASSERT_TRUE(apptest::waitUntil(
        [&] { return !JackTestServer::connections(synth.fullName()).empty(); }, 10000));
    ASSERT_TRUE(synth.warmUp(controller));
    const auto key = [&](const char* name) {
        apptest::xdotool({ "windowfocus", "--sync", window });
        apptest::xdotool({ "key", "--clearmodifiers", name });
    };
    const auto waitOns = [&](std::size_t count) {
        return apptest::waitUntil([&] { return ons(synth.messages()).size() >= count; }, 10000);
    };

    // The file's strum, at the soft curve's velocity: 64 plays at 84, 1200 frames apart.
    controller.send({ 0x90, 36, 64 });
    controller.send({ 0x80, 36, 0 });
    ASSERT_TRUE(synth.waitForCount(6));
    std::vector<Note> strum = ons(synth.messages());
    ASSERT_EQ(strum.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(strum[k].note, 60 + (k == 0 ? 0 : k == 1 ? 4 : 7));
        EXPECT_EQ(strum[k].velocity, 84);
        EXPECT_NEAR(gap(strum[k], strum[0]), 1200 * static_cast<std::int64_t>(k), 1);
    }

    // S three times: the arpeggio, at the settings' 150 beats a minute: 9600 frames a 1/8.
    key("s");
    key("s");
    key("s");
    ASSERT_TRUE(said("Play style: Arp up\n")) << out;
    synth.clear();
    controller.send({ 0x90, 36, 100 });
    ASSERT_TRUE(waitOns(4));
    std::vector<Note> arp = ons(synth.messages());
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(gap(arp[k], arp[0]), 9600 * static_cast<std::int64_t>(k), 1) << k;
        EXPECT_EQ(arp[k].velocity, 110) << "100 on the soft curve";
    }

    // K: latched, the arpeggio plays on after its release; K again ends it.
    key("k");
    ASSERT_TRUE(said("Latch: on\n"));
    controller.send({ 0x80, 36, 0 });
    const std::size_t released = ons(synth.messages()).size();
    ASSERT_TRUE(waitOns(released + 2)) << "the latched arpeggio stopped";
    key("k");
    ASSERT_TRUE(said("Latch: off\n"));
    ASSERT_TRUE(apptest::waitUntil([&] { return sounding(synth.messages()) == 0; }, 5000));

    // MIDI clock: followed, passed through, and the arpeggio's steps on its clocks.
    synth.clear();
    for (int i = 0; i < 30; ++i) {
        controller.send({ 0xF8 });
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(said("Tempo: following MIDI clock\n"));
    controller.send({ 0x90, 37, 100 });
    for (int i = 0; i < 25; ++i) {
        std::this_thread::sleep_for(20ms);
        controller.send({ 0xF8 });
    }
    Heard clocked;
    std::vector<std::uint32_t> clocks;
    ASSERT_TRUE(apptest::waitUntil(
        [&] {
            clocked = synth.messages();
            clocks.clear();
            for (const JackMidiSink::Message& m : clocked)
                if (m.bytes == Bytes { 0xF8 })
                    clocks.push_back(m.frame);
            return clocks.size() >= 55 && ons(clocked).size() >= 3;
        },
        10000));
    ASSERT_EQ(clocks.size(), 55u) << "every clock passes through";
    arp = ons(clocked);
    EXPECT_EQ(arp[1].frame, clocks[30 + 11]) << "the 12th clock after the hit";
    EXPECT_EQ(arp[2].frame, clocks[30 + 23]);
    // The clock stops: half a second on, the internal tempo takes over at the measured one.
    ASSERT_TRUE(said("Tempo: following MIDI clock\nTempo: ")) << out;
    controller.send({ 0x80, 37, 0 });

    // 8: one beat a minute faster, said and kept.
    const std::size_t before = out.size();
    key("8");
    ASSERT_TRUE(apptest::waitUntil(
        [&] { return console().find("Tempo: ", before) != std::string::npos; }, 10000));

    // Quit while an arpeggio runs: every note off, exit code 0.
    controller.send({ 0x90, 36, 100 });
    ASSERT_TRUE(apptest::waitUntil([&] { return sounding(synth.messages()) > 0; }, 5000));
    key("ctrl+q");
    // The style changed the pad set: Quit asks first, answered Discard.
    QString question;
    ASSERT_TRUE(apptest::waitUntil(
        [&] { return !(question = apptest::windowsTitled(program, "Save changes\\?")).isEmpty(); },
        10000));
    apptest::xdotool({ "windowfocus", "--sync", question });
    apptest::xdotool({ "key", "--clearmodifiers", "alt+d" });
    ASSERT_TRUE(program.waitForFinished(15000));
    EXPECT_EQ(program.exitCode(), 0);
    controller.send({ 0x80, 36, 0 });
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(sounding(synth.messages()), 0) << "an arpeggio outlived the quit";
    console();
    QFile conf(home.filePath("config/pallomex/pallomex.conf"));
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    const std::string kept = conf.readAll().toStdString();
    EXPECT_NE(kept.find("velocityCurve=soft"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("tempo=150\n"), std::string::npos) << "the new tempo is kept: " << kept;
}
