#include "midi/MidiEngine.h"

#include "JackMidiSink.h"
#include "JackMidiSource.h"
#include "JackTestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using Bytes = std::vector<unsigned char>;

// Sends every incoming message straight back out, as a router that changes nothing.
class PassThrough : public MidiEngineListener {
public:
    explicit PassThrough(MidiEngine& engine)
        : _engine(engine)
    {
    }
    void handleMidiMessage(MidiEvent& event) override { _engine.sendMidiMessage(event); }

private:
    MidiEngine& _engine;
};

std::size_t indexOf(const std::vector<std::string>& names, const std::string& name)
{
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

// Whether port is connected to our client's port; JACK suffixes a client name already taken.
bool connected(const std::string& port, const std::string& client, const std::string& ourPort)
{
    const std::vector<std::string> c = JackTestServer::connections(port);
    return std::any_of(c.begin(), c.end(), [&](const std::string& name) {
        return name.starts_with(client) && name.ends_with(":" + ourPort);
    });
}

std::string initialize(MidiEngine& engine)
{
    testing::internal::CaptureStdout();
    engine.initialize();
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(MidiEngineJackTest, picksTheFirstPortsNamedMpdAndFluidAndCarriesWholeMessages)
{
    PALLOMEX_REQUIRE_JACK();
    JackMidiSource lowerMpd("mpd lower case"), firstMpd("First MPD"), secondMpd("Second MPD");
    JackMidiSink lowerFluid("fluid lower case"), firstFluid("FLUID One"), secondFluid("FLUID Two");
    const std::vector<std::string> sources = JackTestServer::midiPorts(true);

    MidiEngine engine;
    ASSERT_TRUE(engine.available());
    PassThrough passThrough(engine);
    engine.addListener(&passThrough);
    const std::string out = initialize(engine);
    // Our own input port is listed among the outputs by now.
    const std::vector<std::string> sinks = JackTestServer::midiPorts(false);

    EXPECT_EQ(out,
        "Found " + std::to_string(sources.size()) + " MIDI input ports.\nUsing MPD on port "
            + std::to_string(indexOf(sources, firstMpd.fullName())) + "\nFound "
            + std::to_string(sinks.size()) + " MIDI Output ports.\nUsing Fluid Synth on port "
            + std::to_string(indexOf(sinks, firstFluid.fullName())) + "\n");
    EXPECT_LT(indexOf(sources, lowerMpd.fullName()), indexOf(sources, firstMpd.fullName()));
    EXPECT_LT(indexOf(sinks, lowerFluid.fullName()), indexOf(sinks, firstFluid.fullName()));
    EXPECT_TRUE(connected(firstMpd.fullName(), "ZrMidiIn", "RtMidi Input"));
    EXPECT_TRUE(connected(firstFluid.fullName(), "ZrMidiOut", "RtMidi Output"));
    EXPECT_TRUE(JackTestServer::connections(secondMpd.fullName()).empty());
    EXPECT_TRUE(JackTestServer::connections(lowerFluid.fullName()).empty());

    const std::vector<Bytes> messages = {
        { 0xF8 },
        { 0xC0, 5 },
        { 0x90, 36, 100 },
        { 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7 },
        { 0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7 },
    };
    ASSERT_TRUE(firstFluid.warmUp(firstMpd));
    secondMpd.send({ 0xB0, 1, 1 });
    for (const Bytes& m : messages)
        firstMpd.send(m);
    const bool arrived = firstFluid.waitForCount(messages.size());
    std::vector<Bytes> got;
    for (const JackMidiSink::Message& m : firstFluid.messages())
        got.push_back(m.bytes);
    EXPECT_EQ(got, messages);
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(secondFluid.messages().empty());

    engine.closeInput();
    firstMpd.send({ 0xF8 });
    EXPECT_FALSE(firstFluid.waitForCount(messages.size() + 1, std::chrono::milliseconds(50)));
}

TEST(MidiEngineJackTest, withoutAMatchingNameItUsesPortZero)
{
    PALLOMEX_REQUIRE_JACK();
    JackMidiSource controller("my mpd");
    JackMidiSink synth("my fluid");
    const std::vector<std::string> sources = JackTestServer::midiPorts(true);
    ASSERT_FALSE(sources.empty());

    MidiEngine engine;
    PassThrough passThrough(engine);
    engine.addListener(&passThrough);
    const std::string out = initialize(engine);
    const std::vector<std::string> sinks = JackTestServer::midiPorts(false);

    EXPECT_EQ(out,
        "Found " + std::to_string(sources.size())
            + " MIDI input ports.\nCould not find MPD. Using port 0 as default.\nFound "
            + std::to_string(sinks.size())
            + " MIDI Output ports.\nCould not find FluidSynth. Using port 0 as default.\n");
    EXPECT_TRUE(connected(sources[0], "ZrMidiIn", "RtMidi Input"));
    EXPECT_TRUE(connected(sinks[0], "ZrMidiOut", "RtMidi Output"));
    if (sources[0] == controller.fullName() && sinks[0] == synth.fullName()) {
        ASSERT_TRUE(synth.warmUp(controller));
        controller.send({ 0xE0, 0, 64 });
        EXPECT_TRUE(synth.waitForCount(1));
    }
}

TEST(MidiEngineJackTest, withNoPortsItSaysSoAndNeverFeedsItsOwnInput)
{
    PALLOMEX_REQUIRE_JACK();
    if (!JackTestServer::midiPorts(true).empty() || !JackTestServer::midiPorts(false).empty())
        GTEST_SKIP() << "other MIDI ports exist on this JACK server";

    MidiEngine engine;
    testing::internal::CaptureStderr();
    const std::string out = initialize(engine);
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(out,
        "Found 0 MIDI input ports.\nCould not find MPD. Using port 0 as default.\n"
        "Found 1 MIDI Output ports.\nCould not find FluidSynth. The only MIDI output port is "
        "this program's own input: the output stays unconnected.\n");
    EXPECT_NE(err.find("no ports available"), std::string::npos) << err;
    EXPECT_TRUE(JackTestServer::connections("ZrMidiIn:RtMidi Input").empty());
    MidiEvent clock(0xF8, -1, -1, 0);
    engine.sendMidiMessage(clock);
}
