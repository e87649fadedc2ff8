// The real program on the test JACK server while the server's cycle changes length under held
// pads, as a PipeWire user's quantum does (pw-metadata; jack_set_buffer_size on jackd): every hit
// before, across and after each change sounds its whole chord, every release turns off exactly
// what its hit sounded, nothing is left sounding, and Quit still ends the program with exit code 0.
#include "AppTestSupport.h"
#include "JackMidiFixture.h"
#include "JackTestServer.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <map>

namespace {

using Bytes = JackMidiFixture::Bytes;

const int PADS = 6;

// Pad p (input note 36 + p) holds I in octave 2 + p, with its seventh on odd pads: no two pads
// share a note.
std::vector<unsigned char> chordOf(int pad)
{
    const unsigned char root = static_cast<unsigned char>(12 * (3 + pad));
    std::vector<unsigned char> notes { root, static_cast<unsigned char>(root + 4),
        static_cast<unsigned char>(root + 7) };
    if (pad % 2 == 1)
        notes.push_back(static_cast<unsigned char>(root + 11));
    return notes;
}

QString padSet()
{
    QString xml = "<?xml version=\"1.0\"?>\n<PadController>\n";
    for (int pad = 0; pad < 16; ++pad) {
        xml += QString(
            "<Pad id=\"%1\" inputNote=\"%2\"><Chord octave=\"%3\" label=\"\"><ScaleValues>")
                   .arg(pad)
                   .arg(36 + pad)
                   .arg(2 + pad);
        if (pad < PADS)
            for (const char* degree : { "1", "3", "5", pad % 2 == 1 ? "7" : nullptr })
                if (degree != nullptr)
                    xml += QString("<ScaleValue note=\"%1\" />").arg(degree);
        xml += "</ScaleValues></Chord></Pad>\n";
    }
    return xml + "</PadController>\n";
}

// What the synthesiser should hear of a hit (velocity 100) or a release (velocity 64) of a pad.
std::vector<Bytes> played(int pad, bool on)
{
    std::vector<Bytes> out;
    for (unsigned char note : chordOf(pad))
        out.push_back({ static_cast<unsigned char>(on ? 0x90 : 0x80), note,
            static_cast<unsigned char>(on ? 100 : 64) });
    return out;
}

Bytes padMessage(int pad, bool on)
{
    return { static_cast<unsigned char>(on ? 0x90 : 0x80), static_cast<unsigned char>(36 + pad),
        static_cast<unsigned char>(on ? 100 : 64) };
}

// Notes sounding after what the synthesiser heard, by note.
std::map<int, int> sounding(const std::vector<Bytes>& heard)
{
    std::map<int, int> on;
    for (const Bytes& b : heard)
        if (b.size() == 3 && (b[0] & 0xE0) == 0x80)
            on[b[1]] += (b[0] & 0xF0) == 0x90 && b[2] > 0 ? 1 : -1;
    std::erase_if(on, [](const auto& entry) { return entry.second == 0; });
    return on;
}

} // namespace

TEST(QuantumChange, HeldPadsLoseNoNoteAndLeaveNoneSoundingWhenTheCycleChangesLength)
{
    PALLOMEX_REQUIRE_JACK();
    PALLOMEX_REQUIRE_TOOLS("xdotool");
    if (JackTestServer::kind() == "pipewire")
        PALLOMEX_REQUIRE_TOOLS("pw-metadata");
    ASSERT_TRUE(QFileInfo(QStringLiteral(PALLOMEX_BUILD_DIR "/pallomex")).isExecutable());
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QFile file(home.filePath("quantum.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(padSet().toUtf8());
    file.close();

    // Back to the length the server had, whatever happens here.
    const std::uint32_t first = JackTestServer::bufferSize();
    ASSERT_GT(first, 0u);
    const std::uint32_t second = first >= 512 ? first / 4 : first * 4;
    struct Restore {
        std::uint32_t frames;
        ~Restore()
        {
            std::string why;
            if (JackTestServer::bufferSize() != frames && !JackTestServer::bufferSize(frames, why))
                ADD_FAILURE() << "the server's cycle is not back to " << frames << ": " << why;
        }
    } restore { first };

    JackMidiFixture jack;
    QProcess program;
    apptest::KillAtEnd stop(program);
    ASSERT_TRUE(apptest::startProgram(
        program, { file.fileName() }, apptest::programEnvironment(home.path())));
    const QString window = apptest::mainWindow(program);
    ASSERT_FALSE(window.isEmpty()) << program.readAllStandardOutput().toStdString();
    ASSERT_TRUE(apptest::waitUntil(
        [&] {
            return !JackTestServer::connections(jack.synth().fullName()).empty()
                && !JackTestServer::connections(jack.controller().fullName()).empty();
        },
        10000))
        << program.readAllStandardOutput().toStdString();
    ASSERT_TRUE(jack.warmUp()) << "nothing passes through the program";

    std::vector<Bytes> heard;
    auto step = [&](int pad, bool on) {
        const std::vector<Bytes> got = jack.exchange({ padMessage(pad, on) });
        heard.insert(heard.end(), got.begin(), got.end());
        EXPECT_EQ(got, played(pad, on)) << "pad " << pad << (on ? " hit" : " released") << " at "
                                        << JackTestServer::bufferSize() << " frames a cycle";
    };
    std::string why;

    // Three pads held, then the cycle shortens (or lengthens) under them.
    for (int pad : { 0, 1, 2 })
        step(pad, true);
    ASSERT_TRUE(JackTestServer::bufferSize(second, why)) << why;
    for (int pad : { 3, 4 })
        step(pad, true);
    step(1, false);

    // Back to the first length while pad 5 is hit and released over and over, so that hits
    // fall before, in and after the cycle the change takes effect in.
    auto change = std::async(std::launch::async, [&] {
        std::string reason;
        return JackTestServer::bufferSize(first, reason) ? std::string() : reason;
    });
    int after = 0;
    for (int taps = 0; taps < 200 && after < 3; ++taps) {
        after += change.wait_for(std::chrono::seconds(0)) == std::future_status::ready ? 1 : 0;
        step(5, true);
        step(5, false);
    }
    const std::string refused = change.get();
    ASSERT_TRUE(refused.empty()) << refused;
    EXPECT_EQ(JackTestServer::bufferSize(), first);

    for (int pad : { 0, 2, 3, 4 })
        step(pad, false);
    EXPECT_TRUE(sounding(heard).empty()) << sounding(heard).size() << " notes left sounding";

    apptest::xdotool({ "windowfocus", "--sync", window });
    apptest::xdotool({ "key", "--clearmodifiers", "ctrl+q" });
    ASSERT_TRUE(program.waitForFinished(15000)) << "Ctrl+Q did not end the program";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}
