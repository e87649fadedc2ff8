#include "midi/MidiEngine.h"

#include "JackMidiSink.h"
#include "JackMidiSource.h"
#include "JackMidiThrough.h"
#include "JackTestServer.h"
#include "midi/SpscRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>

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

// Plays a three-note chord (root, third, fifth) for every note message, as the remapper does; the
// rest passes through.
class ChordPlayer : public MidiEngineListener {
public:
    explicit ChordPlayer(MidiEngine& engine)
        : _engine(engine)
    {
    }
    void handleMidiMessage(MidiEvent& event) override
    {
        Bytes& bytes = event.message();
        if (bytes.size() < 3 || (bytes[0] & 0xE0) != 0x80) {
            _engine.sendMidiMessage(event);
            return;
        }
        for (unsigned char step : { 0, 4, 7 }) {
            MidiEvent note(bytes[0], bytes[1] + step, bytes[2], 0);
            _engine.sendMidiMessage(note);
        }
    }

private:
    MidiEngine& _engine;
};

// A numbered system exclusive message of 200 bytes.
Bytes numberedSysex(unsigned char kind, int n)
{
    Bytes bytes(200, static_cast<unsigned char>(n % 100));
    bytes.front() = 0xF0;
    bytes[1] = kind;
    bytes[2] = static_cast<unsigned char>(n >> 7);
    bytes[3] = static_cast<unsigned char>(n & 0x7F);
    bytes.back() = 0xF7;
    return bytes;
}

// Answers one trigger (controller 20) with a burst of numbered system exclusive messages, more
// than one cycle's output holds; passes the rest through.
class Burst : public MidiEngineListener {
public:
    Burst(MidiEngine& engine, int count)
        : _engine(engine)
        , _count(count)
    {
    }
    void handleMidiMessage(MidiEvent& event) override
    {
        if (event.message() != Bytes { 0xB0, 20, 1 }) {
            _engine.sendMidiMessage(event);
            return;
        }
        for (int i = 0; i < _count; ++i) {
            const Bytes bytes = numberedSysex(1, i);
            MidiEvent numbered(bytes.data(), bytes.size(), 0);
            _engine.sendMidiMessage(numbered);
        }
    }

private:
    MidiEngine& _engine;
    int _count;
};

// Counts what reaches the listeners (the MIDI thread writes, the test thread reads).
class Counter : public MidiEngineListener {
public:
    void handleMidiMessage(MidiEvent&) override { ++heard; }
    std::atomic<int> heard { 0 };
};

std::string initialize(MidiEngine& engine);

// Polls, bounded, until the condition holds.
template <typename Condition>
bool waitFor(
    Condition condition, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Sends probes of four messages from the engine until three in a row are delivered whole (fresh
// clients' first cycles can run late, and JACK then drops messages).
template <typename Count> bool warmOutput(MidiEngine& engine, Count delivered)
{
    int whole = 0;
    for (int probe = 0; probe < 100 && whole < 3; ++probe) {
        const std::size_t before = delivered();
        for (int n = 0; n < 4; ++n) {
            MidiEvent message(0xBF, 104, n, 0);
            engine.sendMidiMessage(message);
        }
        const bool arrived
            = waitFor([&] { return delivered() >= before + 4; }, std::chrono::milliseconds(200));
        whole = arrived && delivered() == before + 4 ? whole + 1 : 0;
    }
    return whole == 3;
}

// The engine playing chords between a controller and a synthesiser, with a direct connection from
// the controller to a reference sink beside it.
struct ChordRig {
    JackMidiSource controller { "MPD Pads" };
    JackMidiSink synth { "FLUID Synth" };
    JackMidiSink direct { "direct reference" };
    MidiEngine engine;
    ChordPlayer player { engine };

    bool ready()
    {
        if (!JackTestServer::connect(controller.fullName(), direct.fullName()))
            return false;
        engine.addListener(&player);
        initialize(engine);
        const bool warm = synth.warmUp(controller);
        direct.clear();
        return warm;
    }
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
    // The rule takes the first port named like MPD (FLUID) in the server's order. jackd lists
    // ports as they were registered, so there the lower-case ones come first and show that case
    // counts; PipeWire lists them by node id, which a new client may take over from one gone.
    const bool firstLeads
        = indexOf(sources, firstMpd.fullName()) < indexOf(sources, secondMpd.fullName());
    JackMidiSource& mpd = firstLeads ? firstMpd : secondMpd;
    JackMidiSource& otherMpd = firstLeads ? secondMpd : firstMpd;
    const bool oneLeads
        = indexOf(sinks, firstFluid.fullName()) < indexOf(sinks, secondFluid.fullName());
    JackMidiSink& fluid = oneLeads ? firstFluid : secondFluid;
    JackMidiSink& otherFluid = oneLeads ? secondFluid : firstFluid;

    EXPECT_EQ(out,
        "Found " + std::to_string(sources.size()) + " MIDI input ports.\nUsing MPD on port "
            + std::to_string(indexOf(sources, mpd.fullName())) + "\nFound "
            + std::to_string(sinks.size()) + " MIDI Output ports.\nUsing Fluid Synth on port "
            + std::to_string(indexOf(sinks, fluid.fullName())) + "\n");
    if (JackTestServer::kind() == "jackd") {
        EXPECT_LT(indexOf(sources, lowerMpd.fullName()), indexOf(sources, mpd.fullName()));
        EXPECT_LT(indexOf(sinks, lowerFluid.fullName()), indexOf(sinks, fluid.fullName()));
    }
    EXPECT_TRUE(connected(mpd.fullName(), "ZrMidi", "RtMidi Input"));
    EXPECT_TRUE(connected(fluid.fullName(), "ZrMidi", "RtMidi Output"));
    EXPECT_TRUE(JackTestServer::connections(otherMpd.fullName()).empty());
    EXPECT_TRUE(JackTestServer::connections(lowerMpd.fullName()).empty());
    EXPECT_TRUE(JackTestServer::connections(lowerFluid.fullName()).empty());

    const std::vector<Bytes> messages = {
        { 0xF8 },
        { 0xC0, 5 },
        { 0x90, 36, 100 },
        { 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7 },
        { 0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7 },
    };
    ASSERT_TRUE(fluid.warmUp(mpd));
    otherMpd.send({ 0xB0, 1, 1 });
    for (const Bytes& m : messages)
        mpd.send(m);
    const bool arrived = fluid.waitForCount(messages.size());
    std::vector<Bytes> got;
    for (const JackMidiSink::Message& m : fluid.messages())
        got.push_back(m.bytes);
    EXPECT_EQ(got, messages);
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(otherFluid.messages().empty());

    engine.closeInput();
    mpd.send({ 0xF8 });
    EXPECT_FALSE(fluid.waitForCount(messages.size() + 1, std::chrono::milliseconds(50)));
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
    // The output's default passes over our own input, which PipeWire may list first (it lists
    // ports by node id); jackd lists it last, having registered it last.
    const std::size_t sink = static_cast<std::size_t>(
        std::find_if_not(sinks.begin(), sinks.end(),
            [](const std::string& name) {
                return name.starts_with("ZrMidi") && name.ends_with(":RtMidi Input");
            })
        - sinks.begin());
    ASSERT_LT(sink, sinks.size());

    EXPECT_EQ(out,
        "Found " + std::to_string(sources.size())
            + " MIDI input ports.\nCould not find MPD. Using port 0 as default.\nFound "
            + std::to_string(sinks.size())
            + " MIDI Output ports.\nCould not find FluidSynth. Using port " + std::to_string(sink)
            + " as default.\n");
    EXPECT_TRUE(connected(sources[0], "ZrMidi", "RtMidi Input"));
    EXPECT_TRUE(connected(sinks[sink], "ZrMidi", "RtMidi Output"));
    if (sources[0] == controller.fullName() && sinks[sink] == synth.fullName()) {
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
    EXPECT_TRUE(JackTestServer::connections("ZrMidi:RtMidi Input").empty());
    MidiEvent clock(0xF8, -1, -1, 0);
    engine.sendMidiMessage(clock);
}

TEST(MidiEngineJackTest, theChordLeavesInTheCycleOfTheHitAtTheHitsOwnFrame)
{
    PALLOMEX_REQUIRE_JACK();
    ChordRig rig;
    ASSERT_TRUE(rig.ready());
    JackMidiSource& controller = rig.controller;
    JackMidiSink &synth = rig.synth, &direct = rig.direct;

    for (unsigned char hit = 0; hit < 16; ++hit) {
        const unsigned char status = hit % 2 == 0 ? 0x90 : 0x80;
        const unsigned char note = static_cast<unsigned char>(36 + hit / 2);
        controller.send({ status, note, 100 });
        ASSERT_TRUE(synth.waitForCount(3)) << int(hit);
        ASSERT_TRUE(direct.waitForCount(1)) << int(hit);
        const std::vector<JackMidiSink::Message> chord = synth.messages(), sent = direct.messages();
        ASSERT_EQ(chord.size(), 3u);
        ASSERT_EQ(sent.size(), 1u);
        for (std::size_t i = 0; i < 3; ++i) {
            const unsigned char step = i == 0 ? 0 : i == 1 ? 4 : 7;
            EXPECT_EQ(
                chord[i].bytes, (Bytes { status, static_cast<unsigned char>(note + step), 100 }));
            // The same frame as the direct path: the same cycle, not merely soon after.
            EXPECT_EQ(chord[i].frame, sent[0].frame) << "hit " << int(hit) << ", note " << i;
        }
        synth.clear();
        direct.clear();
    }
}

TEST(MidiEngineJackTest, whatDoesNotFitInOneCycleLeavesInTheNextInOrder)
{
    PALLOMEX_REQUIRE_JACK();
    JackMidiSource controller("MPD Pads");
    JackMidiSink synth("FLUID Synth");
    MidiEngine engine;
    // 53 kB each way: more than a cycle's MIDI buffer holds (32 kB in JACK 2).
    const int count = 256;
    Burst burst(engine, count);
    engine.addListener(&burst);
    initialize(engine);
    ASSERT_TRUE(synth.warmUp(controller));

    // From the MIDI thread (inside the cycle), then as many from this thread (queued). A late
    // cycle of the server drops messages whoever sent them (under a sanitizer above all): such
    // an attempt proves nothing and is made again.
    bool clean = false;
    int lateCycles = 0;
    for (int attempt = 0; attempt < 5 && !clean; ++attempt) {
        synth.clear();
        const int xruns = JackTestServer::xruns();
        controller.send({ 0xB0, 20, 1 });
        bool arrived = synth.waitForCount(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const Bytes bytes = numberedSysex(2, i);
            MidiEvent numbered(bytes.data(), bytes.size(), 0);
            engine.sendMidiMessage(numbered);
        }
        arrived = synth.waitForCount(static_cast<std::size_t>(2 * count)) && arrived;
        const std::vector<JackMidiSink::Message> got = synth.messages();
        // A marker's round trip gives the server's report of a late cycle time to arrive.
        const Bytes marker { 0xBF, 102, static_cast<unsigned char>(attempt) };
        std::vector<Bytes> before;
        controller.send(marker);
        synth.takeUntil(marker, before);
        lateCycles = JackTestServer::xruns() - xruns;
        if (lateCycles != 0)
            continue;
        clean = true;
        ASSERT_TRUE(arrived) << got.size() << " of " << 2 * count << " arrived";
        ASSERT_EQ(got.size(), static_cast<std::size_t>(2 * count));
        EXPECT_EQ(before.size(), got.size()) << "more came than was sent";
        for (int i = 0; i < 2 * count; ++i)
            ASSERT_EQ(got[i].bytes, numberedSysex(i < count ? 1 : 2, i % count)) << i;
        // Otherwise the burst fitted one cycle and nothing here was kept for the next.
        EXPECT_GE(got[count - 1].frame - got[0].frame, JackTestServer::bufferSize());
    }
    // Under ThreadSanitizer the test clients themselves run late at every burst.
    if (!clean)
        GTEST_SKIP() << "every attempt met late cycles of the server (" << lateCycles
                     << " in the last)";
}

// Plays what the GUI queued at the start of each cycle, before the cycle's input: one probe
// message a record, as a command of the GUI's would be.
class Queued : public MidiEngineListener {
public:
    explicit Queued(MidiEngine& engine)
        : _engine(engine)
    {
    }
    void handleMidiMessage(MidiEvent&) override { }
    void beginCycle() override
    {
        unsigned char value = 0;
        while (ring.pop(value)) {
            MidiEvent probe(0xBF, 105, value, 0);
            _engine.sendMidiMessage(probe);
        }
    }
    SpscRing<unsigned char, 64> ring;

private:
    MidiEngine& _engine;
};

// What the GUI queued before a hit arrives goes out before the hit's chord, in the cycle that
// takes it; the GUI never holds a cycle up, so the chord still leaves at the hit's own frame.
TEST(MidiEngineJackTest, whatTheGuiQueuedGoesOutAtTheStartOfACycleBeforeItsHits)
{
    PALLOMEX_REQUIRE_JACK();
    ChordRig rig;
    Queued queued(rig.engine);
    rig.engine.addListener(&queued);
    ASSERT_TRUE(rig.ready());
    JackMidiSource& controller = rig.controller;
    JackMidiSink &synth = rig.synth, &direct = rig.direct;

    for (unsigned char round = 0; round < 8; ++round) {
        ASSERT_TRUE(queued.ring.push(round));
        rig.engine.wake();
        controller.send({ 0x90, 40, 90 });
        ASSERT_TRUE(synth.waitForCount(4)) << int(round);
        ASSERT_TRUE(direct.waitForCount(1)) << int(round);
        const std::vector<JackMidiSink::Message> got = synth.messages();
        ASSERT_EQ(got.size(), 4u);
        EXPECT_EQ(got[0].bytes, (Bytes { 0xBF, 105, round }));
        EXPECT_LE(got[0].frame, got[1].frame);
        for (std::size_t i = 1; i < 4; ++i)
            EXPECT_EQ(got[i].frame, direct.messages()[0].frame) << int(round);
        synth.clear();
        direct.clear();
        controller.send({ 0x80, 40, 0 });
        ASSERT_TRUE(synth.waitForCount(3));
        ASSERT_TRUE(direct.waitForCount(1));
        synth.clear();
        direct.clear();
    }
}

// Port 0 of each direction is either the through client's or a plain one; a name match wins
// over the default. Only where the defaults are the through port both ways is the input left
// unconnected, and in no case does anything the program sends come back in.
TEST(MidiEngineJackTest, aThroughPortIsNeverBothInputAndOutputAndOwnSendsNeverComeBack)
{
    PALLOMEX_REQUIRE_JACK();
    if (!JackTestServer::midiPorts(true).empty() || !JackTestServer::midiPorts(false).empty())
        GTEST_SKIP() << "other MIDI ports exist on this JACK server";
    struct Case {
        const char* name;
        bool mpd;
        bool fluid;
        bool inputToThrough;
        bool outputToThrough;
        bool loopLine;
    };
    const Case cases[] = {
        { "through both ways", false, false, false, true, true },
        { "controller by name", true, false, false, true, false },
        { "synthesiser by name", false, true, true, false, false },
    };
    const std::string loopLine = "Port 0 is a MIDI through port both ways: the input stays "
                                 "unconnected, so the output cannot come back in.\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created first, so its ports are port 0 in both directions.
        JackMidiThrough through;
        std::optional<JackMidiSource> controller;
        std::optional<JackMidiSink> synth;
        if (c.mpd)
            controller.emplace("MPD Pads");
        if (c.fluid)
            synth.emplace("FLUID Synth");
        MidiEngine engine;
        Counter heard;
        engine.addListener(&heard);
        const std::string out = initialize(engine);

        EXPECT_EQ(out.ends_with(loopLine), c.loopLine) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), c.loopLine ? 5 : 4) << out;
        EXPECT_EQ(connected(through.sourceName(), "ZrMidi", "RtMidi Input"), c.inputToThrough);
        EXPECT_EQ(connected(through.sinkName(), "ZrMidi", "RtMidi Output"), c.outputToThrough);
        // Our own output never feeds our own input, whatever else is connected.
        for (const std::string& port : JackTestServer::connections("ZrMidi:RtMidi Input"))
            EXPECT_FALSE(port.starts_with("ZrMidi")) << port;

        // What the program sends goes out (to the through port or the synthesiser) and is echoed
        // where a through port hears it, but never reaches the program's own listeners.
        auto delivered
            = [&] { return c.outputToThrough ? through.echoed() : synth->messages().size(); };
        ASSERT_TRUE(warmOutput(engine, delivered));
        std::size_t before = delivered();
        for (unsigned char i = 0; i < 20; ++i) {
            MidiEvent passed(0xB0, 7, i, 0);
            engine.sendMidiMessage(passed);
        }
        EXPECT_TRUE(waitFor([&] { return delivered() >= before + 20; }));
        EXPECT_EQ(delivered(), before + 20);
        // Two more rounds: anything echoed has had cycles enough to come back in.
        for (int round = 0; round < 2; ++round) {
            before = delivered();
            MidiEvent passed(0xB0, 8, round, 0);
            engine.sendMidiMessage(passed);
            EXPECT_TRUE(waitFor([&] { return delivered() > before; }));
        }
        EXPECT_EQ(heard.heard, 0);
        engine.closeInput();
    }
}
