// The port watcher on the test JACK server with real ports that come and go: a controller and a
// synthesiser that appear after start-up are connected and play, ports that go while a pad is
// held leave nothing sounding and are found again, a picked port stays until it goes, and an
// input change releases what the old input held. The console lines are checked word for word.
#include "midi/MidiPortWatcher.h"

#include "JackMidiSink.h"
#include "JackMidiSource.h"
#include "JackTestServer.h"
#include "midi/MidiEngine.h"
#include "music/Chord.h"
#include "pad/midi/MidiRemapper.h"
#include "pad/midi/PadEvent.h"
#include "pad/midi/PadEventListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

namespace {

using Bytes = JackMidiSink::Bytes;

const Bytes TRIAD_ON[] = { { 0x90, 60, 100 }, { 0x90, 64, 100 }, { 0x90, 67, 100 } };

bool isNote(const Bytes& b)
{
    return b.size() >= 3 && ((b[0] & 0xF0) == 0x90 || (b[0] & 0xF0) == 0x80);
}

bool isOff(const Bytes& b)
{
    return (b[0] & 0xF0) == 0x80 || b[2] == 0;
}

// What a synthesiser made of everything a port heard: the notes still sounding, and how many
// note-offs came for a note that was not sounding.
struct Heard {
    int sounding = 0;
    int strayOffs = 0;
};

Heard hear(const std::vector<JackMidiSink::Message>& messages)
{
    std::map<int, int> on;
    Heard heard;
    for (const JackMidiSink::Message& m : messages) {
        if (!isNote(m.bytes))
            continue;
        const int key = (m.bytes[0] & 0x0F) * 128 + m.bytes[1];
        if (!isOff(m.bytes))
            ++on[key];
        else if (on[key] > 0)
            on[key] = 0;
        else
            ++heard.strayOffs;
    }
    for (const auto& [key, count] : on)
        heard.sounding += count > 0 ? 1 : 0;
    return heard;
}

std::vector<Bytes> notes(const std::vector<JackMidiSink::Message>& messages)
{
    std::vector<Bytes> result;
    for (const JackMidiSink::Message& m : messages)
        if (isNote(m.bytes))
            result.push_back(m.bytes);
    return result;
}

std::size_t indexOf(const std::vector<std::string>& names, const std::string& name)
{
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

class ReleaseCounter : public PadEventListener {
public:
    void handlePadEvent(PadEvent& event) override
    {
        if (event.midiEvent().isNoteOff())
            ++releases;
    }
    int releases = 0;
};

class PortWatch : public testing::Test {
protected:
    void SetUp() override
    {
        PALLOMEX_REQUIRE_JACK();
        for (bool sources : { true, false })
            for (const std::string& name : JackTestServer::midiPorts(sources))
                ASSERT_TRUE(name.find("MPD") == std::string::npos
                    && name.find("FLUID") == std::string::npos)
                    << "a port left over on the test server: " << name;
        _saved = std::cout.rdbuf(_console.rdbuf());
    }

    void TearDown() override
    {
        _watcher.reset();
        _remapper.reset();
        _engine.reset();
        if (_saved != nullptr)
            std::cout.rdbuf(_saved);
    }

    // The program's MIDI side as start-up builds it: pad 0 plays C major, pad 1 a fifth on G.
    void start()
    {
        _engine = std::make_unique<MidiEngine>();
        _engine->initialize();
        _remapper = std::make_unique<MidiRemapper>(*_engine);
        _remapper->initialize();
        Chord triad;
        for (unsigned int degree : { 1u, 3u, 5u })
            triad.addScaleValue(degree);
        _remapper->setPadChord(0, triad);
        Chord fifth;
        for (unsigned int degree : { 5u, 9u })
            fifth.addScaleValue(degree);
        _remapper->setPadChord(1, fifth);
        _remapper->addPadEventListener(&_releases);
        _engine->addListener(&_remapper->listener());
        _watcher = std::make_unique<MidiPortWatcher>(*_engine);
        _watcher->addListener(_remapper.get());
    }

    // Polls and drains as the GUI's timers do until the condition holds; bounded.
    bool waitFor(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 2000; ++i) {
            _watcher->poll();
            _remapper->drainEvents();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    bool connected(const JackMidiSource& controller, const JackMidiSink& synth)
    {
        return waitFor([&] {
            return _watcher->current(true) == controller.fullName()
                && _watcher->current(false) == synth.fullName();
        });
    }

    // Sends the messages and a marker from the controller; true once the marker reached the
    // synthesiser (all that was sent before it has then arrived).
    bool play(JackMidiSource& controller, JackMidiSink& synth, const std::vector<Bytes>& messages)
    {
        for (const Bytes& m : messages)
            controller.send(m);
        const Bytes marker { 0xBF, 102, _marker };
        _marker = static_cast<unsigned char>((_marker + 1) % 128);
        controller.send(marker);
        return waitFor([&] {
            const auto got = synth.messages();
            return std::any_of(
                got.begin(), got.end(), [&](const auto& m) { return m.bytes == marker; });
        });
    }

    std::string console() const { return _console.str(); }
    bool said(const std::string& line) const
    {
        return ("\n" + console()).find("\n" + line + "\n") != std::string::npos;
    }

    std::unique_ptr<MidiEngine> _engine;
    std::unique_ptr<MidiRemapper> _remapper;
    std::unique_ptr<MidiPortWatcher> _watcher;
    ReleaseCounter _releases;
    std::ostringstream _console;
    std::streambuf* _saved = nullptr;
    unsigned char _marker = 0;
};

} // namespace

TEST_F(PortWatch, ControllerAndSynthesiserThatAppearAfterStartUpAreConnectedAndPlay)
{
    start();
    EXPECT_TRUE(said("Could not find MPD. Using port 0 as default.")) << console();
    // Our own input is the only sink: the output stays unconnected.
    EXPECT_NE(console().find("Could not find FluidSynth."), std::string::npos) << console();
    EXPECT_TRUE(_watcher->current(true).empty() && _watcher->current(false).empty());

    JackMidiSource controller("MPD Pads");
    JackMidiSink synth("FLUID Synth");
    ASSERT_TRUE(connected(controller, synth)) << console();
    EXPECT_EQ(JackTestServer::connections(synth.fullName()).size(), 1u);
    EXPECT_EQ(JackTestServer::connections(controller.fullName()).size(), 1u);
    EXPECT_TRUE(said("Using MPD on port "
        + std::to_string(indexOf(JackTestServer::midiPorts(true), controller.fullName()))))
        << console();
    EXPECT_TRUE(said("Using Fluid Synth on port "
        + std::to_string(indexOf(JackTestServer::midiPorts(false), synth.fullName()))))
        << console();
    ASSERT_TRUE(synth.warmUp(controller));

    ASSERT_TRUE(play(controller, synth, { { 0x90, 36, 100 } }));
    EXPECT_EQ(
        notes(synth.messages()), std::vector<Bytes>(std::begin(TRIAD_ON), std::end(TRIAD_ON)));
    ASSERT_TRUE(play(controller, synth, { { 0x80, 36, 64 } }));
    const Heard heard = hear(synth.messages());
    EXPECT_EQ(heard.sounding, 0);
    EXPECT_EQ(heard.strayOffs, 0);
    EXPECT_EQ(notes(synth.messages()).size(), 6u);
}

// Which ports go while pad 0 is held: both (unplugged hub), or only the controller.
struct GoneCase {
    const char* name;
    bool synthGoes;
};

void PrintTo(const GoneCase& c, std::ostream* os)
{
    *os << c.name;
}

class PortsGo : public PortWatch, public testing::WithParamInterface<GoneCase> { };

TEST_P(PortsGo, WhilePadIsHeldNothingIsLeftSoundingAndThePortsAreFoundAgain)
{
    const bool synthGoes = GetParam().synthGoes;
    start();
    auto controller = std::make_unique<JackMidiSource>("MPD Pads");
    auto synth = std::make_unique<JackMidiSink>("FLUID Synth");
    ASSERT_TRUE(connected(*controller, *synth)) << console();
    ASSERT_TRUE(synth->warmUp(*controller));
    ASSERT_TRUE(play(*controller, *synth, { { 0x90, 36, 100 } }));
    ASSERT_EQ(notes(synth->messages()).size(), 3u);
    const std::size_t controllerIndex
        = indexOf(JackTestServer::midiPorts(true), controller->fullName());
    const std::size_t synthIndex = indexOf(JackTestServer::midiPorts(false), synth->fullName());

    controller.reset();
    if (synthGoes)
        synth.reset();
    ASSERT_TRUE(waitFor([&] {
        return _watcher->current(true).empty() && _watcher->current(false).empty() == synthGoes;
    })) << console();
    EXPECT_TRUE(said("Lost MPD on port " + std::to_string(controllerIndex)
        + ". Waiting for a port named like MPD."))
        << console();
    EXPECT_EQ(said("Lost Fluid Synth on port " + std::to_string(synthIndex)
                  + ". Waiting for a port named like FLUID."),
        synthGoes)
        << console();
    // The held pad was released as if its release had come: the listeners heard it, and the
    // synthesiser still there heard the chord end.
    EXPECT_EQ(_releases.releases, 1);
    EXPECT_TRUE(_remapper->noteTracker().silent());
    if (!synthGoes) {
        ASSERT_TRUE(waitFor([&] { return notes(synth->messages()).size() == 6u; }));
        EXPECT_EQ(hear(synth->messages()).sounding, 0);
    }

    // Back again, under new names (new clients).
    controller = std::make_unique<JackMidiSource>("MPD Pads");
    if (synthGoes)
        synth = std::make_unique<JackMidiSink>("FLUID Synth");
    ASSERT_TRUE(connected(*controller, *synth)) << console();
    EXPECT_TRUE(said("Using MPD on port "
        + std::to_string(indexOf(JackTestServer::midiPorts(true), controller->fullName()))))
        << console();
    EXPECT_EQ(hear(synth->messages()).strayOffs, 0) << "a note-off without its note-on";
    EXPECT_EQ(hear(synth->messages()).sounding, 0);
    ASSERT_TRUE(synth->warmUp(*controller));
    // The old hold's release, should the controller still send it, turns off nothing.
    ASSERT_TRUE(play(*controller, *synth, { { 0x80, 36, 64 }, { 0x90, 37, 90 }, { 0x80, 37, 0 } }));
    const std::vector<Bytes> fifth { { 0x90, 67, 90 }, { 0x90, 74, 90 }, { 0x80, 67, 0 },
        { 0x80, 74, 0 } };
    EXPECT_EQ(notes(synth->messages()), fifth);
    EXPECT_EQ(_releases.releases, 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, PortsGo,
    testing::Values(GoneCase { "BothPorts", true }, GoneCase { "OnlyTheController", false }),
    [](const testing::TestParamInfo<GoneCase>& info) { return std::string(info.param.name); });

TEST_F(PortWatch, APickedOutputTurnsOffTheOldNotesAndStaysUntilItGoes)
{
    JackMidiSource controller("MPD Pads");
    JackMidiSink first("FLUID Synth");
    JackMidiSink second("Other Synth");
    start();
    ASSERT_EQ(_watcher->current(false), first.fullName());
    ASSERT_TRUE(first.warmUp(controller));
    ASSERT_TRUE(play(controller, first, { { 0x90, 36, 100 } }));

    // Pad 0 held while the player picks the second synthesiser.
    ASSERT_TRUE(_watcher->use(false, second.fullName()));
    EXPECT_TRUE(_watcher->pinned(false));
    EXPECT_TRUE(said("Using MIDI output " + second.fullName() + " on port "
        + std::to_string(indexOf(JackTestServer::midiPorts(false), second.fullName()))))
        << console();
    EXPECT_EQ(JackTestServer::connections(first.fullName()).size(), 0u);
    ASSERT_TRUE(second.warmUp(controller));
    ASSERT_TRUE(play(controller, second, { { 0x80, 36, 64 }, { 0x90, 37, 80 }, { 0x80, 37, 80 } }));
    const Heard onFirst = hear(first.messages());
    EXPECT_EQ(onFirst.sounding, 0) << "the chord was left sounding on the old port";
    EXPECT_EQ(notes(first.messages()).size(), 6u);
    const std::vector<Bytes> fifth { { 0x90, 67, 80 }, { 0x90, 74, 80 }, { 0x80, 67, 80 },
        { 0x80, 74, 80 } };
    EXPECT_EQ(notes(second.messages()), fifth) << "the held pad's release reached the new port";

    // A port of the rule appearing does not take the player's pick away.
    auto third = std::make_unique<JackMidiSink>("FLUID Third");
    for (int i = 0; i < 20; ++i)
        _watcher->poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    _watcher->poll();
    EXPECT_EQ(_watcher->current(false), second.fullName());
    // Our own ports and a port that is not there are refused.
    EXPECT_FALSE(_watcher->use(false, "no-such-client:port"));
    for (bool input : { true, false })
        for (const std::string& name : JackTestServer::midiPorts(!input))
            if (name.find("ZrMidi") == 0) {
                EXPECT_EQ(indexOf(_watcher->ports(input), name), _watcher->ports(input).size());
                EXPECT_FALSE(_watcher->use(input, name)) << name;
            }
}

TEST_F(PortWatch, APickedOutputThatGoesHandsBackToTheRule)
{
    JackMidiSource controller("MPD Pads");
    JackMidiSink first("FLUID Synth");
    auto second = std::make_unique<JackMidiSink>("Other Synth");
    start();
    ASSERT_TRUE(_watcher->use(false, second->fullName()));
    const std::size_t secondIndex = indexOf(JackTestServer::midiPorts(false), second->fullName());
    const std::string secondName = second->fullName();
    second.reset();
    ASSERT_TRUE(waitFor([&] { return _watcher->current(false) == first.fullName(); })) << console();
    EXPECT_FALSE(_watcher->pinned(false));
    EXPECT_TRUE(said("Lost MIDI output " + secondName + " on port " + std::to_string(secondIndex)
        + ". Waiting for a port named like FLUID."))
        << console();
    EXPECT_TRUE(said("Using Fluid Synth on port "
        + std::to_string(indexOf(JackTestServer::midiPorts(false), first.fullName()))))
        << console();
    ASSERT_TRUE(first.warmUp(controller));
    ASSERT_TRUE(play(controller, first, { { 0x90, 36, 100 } }));
    EXPECT_EQ(
        notes(first.messages()), std::vector<Bytes>(std::begin(TRIAD_ON), std::end(TRIAD_ON)));
}

TEST_F(PortWatch, AnInputChangeReleasesWhatTheOldInputHeld)
{
    JackMidiSource first("MPD Pads");
    JackMidiSource second("Other Pads");
    JackMidiSink synth("FLUID Synth");
    start();
    ASSERT_EQ(_watcher->current(true), first.fullName());
    ASSERT_TRUE(synth.warmUp(first));
    // Pad 0 held from the controller; pad 1 hit there but released from the computer keyboard.
    ASSERT_TRUE(play(first, synth, { { 0x90, 36, 100 }, { 0x90, 37, 100 } }));
    _remapper->pushPad(1, false, 100);

    ASSERT_TRUE(_watcher->use(true, second.fullName()));
    EXPECT_EQ(_releases.releases, 2);
    EXPECT_TRUE(_remapper->noteTracker().silent());
    // C, E, G and D, each on and off once: G is both pads' and sounds once.
    EXPECT_TRUE(waitFor([&] { return notes(synth.messages()).size() >= 8u; }));
    EXPECT_EQ(notes(synth.messages()).size(), 8u);
    EXPECT_EQ(hear(synth.messages()).strayOffs, 0) << "a pad released twice";
    EXPECT_EQ(hear(synth.messages()).sounding, 0);
    ASSERT_TRUE(synth.warmUp(second));
    // The old controller is no longer heard; the new one plays.
    first.send({ 0x90, 37, 100 });
    ASSERT_TRUE(play(second, synth, { { 0x90, 37, 70 }, { 0x80, 37, 70 } }));
    const std::vector<Bytes> fifth { { 0x90, 67, 70 }, { 0x90, 74, 70 }, { 0x80, 67, 70 },
        { 0x80, 74, 70 } };
    EXPECT_EQ(notes(synth.messages()), fifth);
}

TEST_F(PortWatch, ThroughPortsAreNeverInputAndOutputAtOnce)
{
    JackMidiSource throughOut("Midi Through Port-0 (capture)");
    JackMidiSink throughIn("Midi Through Port-0 (playback)");
    start();
    // Start-up leaves the input off and the output on the through port.
    ASSERT_EQ(_watcher->current(false), throughIn.fullName()) << console();
    EXPECT_TRUE(_watcher->current(true).empty());
    EXPECT_TRUE(_watcher->wouldLoop(true, throughOut.fullName()));
    EXPECT_FALSE(_watcher->use(true, throughOut.fullName()));
    EXPECT_TRUE(_watcher->current(true).empty());
    EXPECT_EQ(JackTestServer::connections(throughOut.fullName()).size(), 0u);
    // With the output on a real synthesiser the through port may be the input.
    JackMidiSink synth("FLUID Synth");
    ASSERT_TRUE(waitFor([&] { return _watcher->current(false) == synth.fullName(); }));
    EXPECT_FALSE(_watcher->wouldLoop(true, throughOut.fullName()));
    EXPECT_TRUE(_watcher->use(true, throughOut.fullName()));
}

// A pad held from the computer keyboard (it enters the remapper on the GUI thread) while the
// synthesiser goes and another comes: its release must not reach the new synthesiser.
TEST_F(PortWatch, AKeyboardPadHeldAcrossAnOutputChangeSendsNothingToTheNewPort)
{
    JackMidiSource controller("MPD Pads");
    auto synth = std::make_unique<JackMidiSink>("FLUID Synth");
    start();
    ASSERT_TRUE(synth->warmUp(controller));
    _remapper->pushPad(0, true, 100);
    ASSERT_TRUE(play(controller, *synth, {}));
    ASSERT_EQ(notes(synth->messages()).size(), 3u);

    synth.reset();
    ASSERT_TRUE(waitFor([&] { return _watcher->current(false).empty(); }));
    EXPECT_TRUE(_remapper->noteTracker().silent());
    synth = std::make_unique<JackMidiSink>("FLUID Synth");
    ASSERT_TRUE(connected(controller, *synth));
    ASSERT_TRUE(synth->warmUp(controller));
    _remapper->pushPad(0, false, 100);
    ASSERT_TRUE(play(controller, *synth, { { 0x90, 37, 50 }, { 0x80, 37, 50 } }));
    const std::vector<Bytes> fifth { { 0x90, 67, 50 }, { 0x90, 74, 50 }, { 0x80, 67, 50 },
        { 0x80, 74, 50 } };
    EXPECT_EQ(notes(synth->messages()), fifth);
}

namespace {

// A listener whose MIDI side does not answer: every change times out.
class Unanswered : public MidiPortListener {
public:
    bool handlePortChange(MidiPortChange change) override
    {
        changes.push_back(change);
        return false;
    }
    std::vector<MidiPortChange> changes;
};

} // namespace

// A switch of the output whose handshake is not answered is stopped before anything moves: the
// old port stays connected, and the MIDI side is told to unmute whenever it gets there.
TEST_F(PortWatch, AnUnansweredHandshakeStopsTheOutputSwitch)
{
    JackMidiSource controller("MPD Pads");
    JackMidiSink synth("FLUID Synth");
    JackMidiSink other("Other Synth");
    start();
    ASSERT_TRUE(connected(controller, synth));
    Unanswered unanswered;
    _watcher->addListener(&unanswered);
    EXPECT_FALSE(_watcher->use(false, other.fullName()));
    EXPECT_EQ(_watcher->current(false), synth.fullName());
    EXPECT_EQ(unanswered.changes,
        std::vector<MidiPortChange>(
            { MidiPortChange::OUTPUT_LEAVING, MidiPortChange::OUTPUT_CHANGED }));
    const std::vector<std::string> connections = JackTestServer::connections(synth.fullName());
    EXPECT_EQ(connections.size(), 1u);
    EXPECT_TRUE(JackTestServer::connections(other.fullName()).empty());
    // Still playing where it was.
    ASSERT_TRUE(synth.warmUp(controller));
    ASSERT_TRUE(play(controller, synth, { { 0x90, 36, 100 }, { 0x80, 36, 100 } }));
}
