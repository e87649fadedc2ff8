// The real program on a JACK server of the test's own, which the test stops while pads are held:
// the program keeps running, says once that MIDI has stopped, keyboard pads still light the
// scene, and Quit still ends it with exit code 0.
#include "AppTestSupport.h"
#include "JackMidiSink.h"
#include "JackMidiSource.h"
#include "JackPrivateServer.h"
#include "JackTestServer.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {

const char* const STOP_LINE = "MIDI has stopped: the JACK server has gone. Pads play only from "
                              "the computer keyboard, without sound.\n";

// Red pixels in the window now: lit pads are the only red in the scene.
int redPixels(const QString& window, const QString& file)
{
    apptest::runTool("import", { "-window", window, file });
    const QImage image(file);
    int red = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            red += apptest::isRed(image.pixelColor(x, y)) ? 1 : 0;
    return red;
}

class MidiStop : public testing::TestWithParam<int> { };

} // namespace

TEST_P(MidiStop, ProgramKeepsPlayingTheSceneFromTheKeyboardAndSaysMidiHasStopped)
{
    PALLOMEX_REQUIRE_PRIVATE_JACK();
    PALLOMEX_REQUIRE_TOOLS("xdotool", "import", "jackd");
    if (JackTestServer::alsaSequencerPresent())
        GTEST_SKIP() << "the ALSA sequencer opens here, so the program does not use JACK";
    ASSERT_TRUE(QFileInfo(QStringLiteral(PALLOMEX_BUILD_DIR "/pallomex")).isExecutable());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shot = dir.filePath("window.png");

    JackPrivateServer server;
    if (!server.running()) {
        const std::string why = server.output();
        // JACK 2 runs at most eight servers on a machine; a shared one can have them all in use.
        if (why.find("Too many servers already active") != std::string::npos)
            GTEST_SKIP() << "no room for a JACK server of this test's own: " << why;
        FAIL() << "jackd did not start: " << why;
    }
    // The stand-ins, this process's queries and the program all meet on the private server.
    const char* shared = std::getenv("JACK_DEFAULT_SERVER");
    const std::string sharedServer = shared != nullptr ? shared : "";
    setenv("JACK_DEFAULT_SERVER", server.name().c_str(), 1);
    struct Restore {
        std::string value;
        ~Restore() { setenv("JACK_DEFAULT_SERVER", value.c_str(), 1); }
    } restore { sharedServer };

    auto controller = std::make_unique<JackMidiSource>("MPD Pads");
    auto synth = std::make_unique<JackMidiSink>("FLUID Synth");
    QProcess program;
    ASSERT_TRUE(apptest::startProgram(program));
    std::string out;
    auto output = [&] { return out += program.readAllStandardOutput().toStdString(); };
    const QString window = apptest::mainWindow(program);
    ASSERT_FALSE(window.isEmpty()) << "no window; output: " << output();
    ASSERT_TRUE(apptest::waitUntil(
        [&] { return !JackTestServer::connections(synth->fullName()).empty(); }, 10000))
        << output();
    ASSERT_TRUE(synth->warmUp(*controller)) << "nothing passes through the program";

    // Pad 5 held from the controller, pad 0 ('c') held from the keyboard, when the server goes.
    const int idle = redPixels(window, shot);
    controller->send({ 0x90, 41, 100 });
    int oneLit = idle;
    ASSERT_TRUE(
        apptest::waitUntil([&] { return (oneLit = redPixels(window, shot)) > idle + 50; }, 10000))
        << "the controller's pad did not light: " << idle << " red pixels";
    const int pad = oneLit - idle;
    apptest::xdotool({ "windowfocus", "--sync", window });
    apptest::xdotool({ "keydown", "c" });
    ASSERT_TRUE(
        apptest::waitUntil([&] { return redPixels(window, shot) > oneLit + pad / 2; }, 10000));
    ASSERT_TRUE(server.stop(GetParam()));
    synth.reset();
    controller.reset();
    apptest::xdotool({ "keyup", "c" });

    ASSERT_TRUE(
        apptest::waitUntil([&] { return output().find(STOP_LINE) != std::string::npos; }, 10000))
        << "no line that MIDI has stopped; output: " << out;
    ASSERT_EQ(program.state(), QProcess::Running);
    // The keyboard pad fades back, and another one lights and fades as before.
    EXPECT_TRUE(
        apptest::waitUntil([&] { return redPixels(window, shot) < oneLit + pad / 2; }, 10000));
    apptest::xdotool({ "windowfocus", "--sync", window });
    apptest::xdotool({ "keydown", "v" });
    EXPECT_TRUE(
        apptest::waitUntil([&] { return redPixels(window, shot) > oneLit + pad / 2; }, 10000))
        << "a keyboard pad no longer lights the scene";
    apptest::xdotool({ "keyup", "v" });
    EXPECT_TRUE(
        apptest::waitUntil([&] { return redPixels(window, shot) < oneLit + pad / 2; }, 10000));

    apptest::xdotool({ "windowfocus", "--sync", window });
    apptest::xdotool({ "key", "--clearmodifiers", "ctrl+q" });
    ASSERT_TRUE(program.waitForFinished(15000)) << "Ctrl+Q did not end the program";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    output();
    EXPECT_EQ(out.find(STOP_LINE), out.rfind(STOP_LINE)) << "said more than once: " << out;
}

INSTANTIATE_TEST_SUITE_P(StoppedOrKilled, MidiStop, testing::Values(SIGTERM, SIGKILL),
    [](const testing::TestParamInfo<int>& info) {
        return std::string(info.param == SIGTERM ? "ServerStops" : "ServerIsKilled");
    });
