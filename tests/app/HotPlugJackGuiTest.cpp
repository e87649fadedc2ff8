// The real program started with no controller and no synthesiser on the test JACK server: the
// ports a test client creates afterwards are connected, each connection and each loss is one
// console line, the program keeps running while they are gone and connects them again when
// they come back, and Quit still ends it with exit code 0.
#include "AppTestSupport.h"
#include "JackMidiSink.h"
#include "JackMidiSource.h"
#include "JackTestServer.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

std::size_t indexOf(const std::vector<std::string>& names, const std::string& name)
{
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

std::size_t occurrences(const std::string& text, const std::string& line)
{
    std::size_t count = 0;
    const std::string all = "\n" + text;
    for (std::size_t at = all.find("\n" + line + "\n"); at != std::string::npos;
         at = all.find("\n" + line + "\n", at + 1))
        ++count;
    return count;
}

// Lines of text that start with start.
std::size_t startingWith(const std::string& text, const std::string& start)
{
    std::size_t count = 0;
    const std::string all = "\n" + text;
    for (std::size_t at = all.find("\n" + start); at != std::string::npos;
         at = all.find("\n" + start, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(HotPlug, PortsCreatedAfterStartUpAreConnectedLostAndConnectedAgain)
{
    PALLOMEX_REQUIRE_JACK();
    PALLOMEX_REQUIRE_TOOLS("xdotool");
    for (bool sources : { true, false })
        for (const std::string& name : JackTestServer::midiPorts(sources))
            ASSERT_TRUE(
                name.find("MPD") == std::string::npos && name.find("FLUID") == std::string::npos)
                << "a port left over on the test server: " << name;
    ASSERT_TRUE(QFileInfo(QStringLiteral(PALLOMEX_BUILD_DIR "/pallomex")).isExecutable());

    QProcess program;
    apptest::KillAtEnd stop(program);
    ASSERT_TRUE(apptest::startProgram(program));
    std::string out;
    auto output = [&] { return out += program.readAllStandardOutput().toStdString(); };
    // Both lines printed since the round began at from (bounded wait). A port's number can differ
    // from round to round: PipeWire lists ports by node id, and new clients reuse ids.
    auto saidBoth = [&](const std::string& first, const std::string& second, std::size_t from) {
        return apptest::waitUntil(
            [&] {
                output();
                const std::string round = out.substr(from);
                return occurrences(round, first) >= 1 && occurrences(round, second) >= 1;
            },
            10000);
    };
    const QString window = apptest::mainWindow(program);
    ASSERT_FALSE(window.isEmpty()) << "no window; output: " << output();
    EXPECT_EQ(occurrences(output(), "Could not find MPD. Using port 0 as default."), 1u) << out;

    for (int round = 1; round <= 2; ++round) {
        const std::size_t from = output().size();
        auto controller = std::make_unique<JackMidiSource>("MPD Pads");
        auto synth = std::make_unique<JackMidiSink>("FLUID Synth");
        const std::string using_in = "Using MPD on port "
            + std::to_string(indexOf(JackTestServer::midiPorts(true), controller->fullName()));
        const std::string using_out = "Using Fluid Synth on port "
            + std::to_string(indexOf(JackTestServer::midiPorts(false), synth->fullName()));
        ASSERT_TRUE(apptest::waitUntil(
            [&] {
                return !JackTestServer::connections(synth->fullName()).empty()
                    && !JackTestServer::connections(controller->fullName()).empty();
            },
            10000))
            << "round " << round << ": not connected; output: " << output();
        ASSERT_TRUE(saidBoth(using_in, using_out, from)) << "round " << round << ": " << out;
        ASSERT_TRUE(synth->warmUp(*controller)) << "nothing passes through the program";

        const std::string lost_in = "Lost MPD on port "
            + std::to_string(indexOf(JackTestServer::midiPorts(true), controller->fullName()))
            + ". Waiting for a port named like MPD.";
        const std::string lost_out = "Lost Fluid Synth on port "
            + std::to_string(indexOf(JackTestServer::midiPorts(false), synth->fullName()))
            + ". Waiting for a port named like FLUID.";
        // A pad held (it has no chord in a fresh program) when both go.
        controller->send({ 0x90, 36, 100 });
        controller.reset();
        synth.reset();
        ASSERT_TRUE(saidBoth(lost_in, lost_out, from)) << "round " << round << ": " << out;
        ASSERT_EQ(program.state(), QProcess::Running);
    }
    output();
    // One line for each connection and each loss, none more.
    for (const char* start : { "Using MPD on port ", "Using Fluid Synth on port ",
             "Lost MPD on port ", "Lost Fluid Synth on port " })
        EXPECT_EQ(startingWith(out, start), 2u) << start << " in: " << out;

    apptest::xdotool({ "windowfocus", "--sync", window });
    apptest::xdotool({ "key", "--clearmodifiers", "ctrl+q" });
    ASSERT_TRUE(program.waitForFinished(15000)) << "Ctrl+Q did not end the program";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}
