/*
 * Feeds messages straight into a MidiEngine's callback and checks what its listeners hear and what
 * its send hook catches, so no MIDI port has to carry anything. Each test names an unused JACK
 * server before it constructs its engine, then registers listeners, delivers bytes and compares a
 * log or counters declared in the test itself. Two tests also switch a global allocation counter
 * on around the delivery alone, after everything they need has been built or reserved.
 */
#include "midi/MidiEngine.h"

#include "AllocationCount.h"
#include "TestChords.h"
#include "TestKeyState.h"
#include "pad/midi/MidiRemapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;

// Points libjack at a server name nobody runs, so the engine works in-process only.
void noJackServer()
{
    // Must run before the engine is constructed, since libjack reads the variable when a client
    // opens. The process id keeps names apart between test processes, and the final 1 replaces a
    // value already set.
    setenv("JACK_DEFAULT_SERVER", ("pmx-none-" + std::to_string(getpid())).c_str(), 1);
}

// Records what it is given, tagged with its name.
class RecordingListener : public MidiEngineListener {
public:
    // The log is held by reference, so listeners sharing one show the order of calls between them;
    // it must outlive them.
    RecordingListener(std::vector<std::pair<char, Bytes>>& log, char name)
        : _log(log)
        , _name(name)
    {
    }
    void handleMidiMessage(MidiEvent& event) override
    {
        // Copies the bytes, which costs one allocation an entry; the test of the long message
        // counts on that.
        _log.push_back({ _name, event.message() });
    }

private:
    std::vector<std::pair<char, Bytes>>& _log;
    char _name;
};

} // namespace

TEST(MidiEngineTest, withoutAnyMidiSystemItSaysSoOnceAndKeepsRunning)
{
    noJackServer();
    // Capture starts before the constructor, so whatever the libraries print while the engine
    // opens lands in errors.
    testing::internal::CaptureStderr();
    MidiEngine engine;
    const std::string errors = testing::internal::GetCapturedStderr();
    if (engine.available())
        GTEST_SKIP() << "a MIDI system opens on this machine";
    // libasound's and RtMidi's own reports of the failed open stay away: the line below says it.
    EXPECT_EQ(errors, "");
    std::vector<Bytes> sent;
    engine.sendHook([&](const MidiEvent& event) { sent.push_back(event.message()); });

    testing::internal::CaptureStdout();
    engine.initialize();
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(out.starts_with("MIDI unavailable: the ALSA sequencer cannot be opened")) << out;
    EXPECT_NE(out.find("no JACK server is running"), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with(". Pads play only from the computer keyboard.\n")) << out;
    // One newline: both failures are reported in a single line.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;

    // Without any output the message still has to reach the hook, and closing the input twice must
    // do no harm.
    MidiEvent note(0x90, 60, 100, 0);
    engine.sendMidiMessage(note);
    EXPECT_EQ(sent, std::vector<Bytes>({ { 0x90, 60, 100 } }));
    engine.closeInput();
    engine.closeInput();
}

TEST(MidiEngineTest, everyMessageReachesEveryListenerWholeAndInOrder)
{
    noJackServer();
    MidiEngine engine;
    std::vector<std::pair<char, Bytes>> log;
    RecordingListener a(log, 'a'), b(log, 'b');
    engine.addListener(&a);
    engine.addListener(&b);
    // Registered a second time on purpose: a is called twice a message, once before b and once
    // after it.
    engine.addListener(&a);

    const std::vector<Bytes> messages = {
        { 0xF8 },
        { 0xC0, 5 },
        { 0x90, 36, 100 },
        { 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7 },
    };
    // Taken by value because the callback wants a pointer to a message it may change, and the list
    // is const.
    for (Bytes message : messages)
        MidiEngine::callback(0.5, &message, &engine);
    // An empty message must reach no listener; a single call for it would make the log longer than
    // 3 * 4 entries.
    Bytes empty;
    MidiEngine::callback(0.0, &empty, &engine);

    ASSERT_EQ(log.size(), 3 * messages.size());
    for (std::size_t m = 0; m < messages.size(); ++m) {
        const char order[] = { 'a', 'b', 'a' };
        for (std::size_t l = 0; l < 3; ++l) {
            // Entry 3 * m + l is listener l's copy of message m: entry 7 is b's copy of the
            // note-on, message 2.
            EXPECT_EQ(log[3 * m + l].first, order[l]);
            EXPECT_EQ(log[3 * m + l].second, messages[m]);
        }
    }
}

TEST(MidiEngineTest, afterCloseInputNoMessageReachesAListener)
{
    noJackServer();
    MidiEngine engine;
    std::vector<std::pair<char, Bytes>> log;
    RecordingListener a(log, 'a');
    engine.addListener(&a);
    Bytes clock { 0xF8 };
    engine.handleCallback(0.0, &clock);
    engine.closeInput();
    // Goes to the engine directly, not through a port, so it is the engine itself that has to drop
    // the message.
    engine.handleCallback(0.0, &clock);
    EXPECT_EQ(log.size(), 1u);
}

namespace {

// Asks whether each event is a note message, as the pad listeners do, and counts them.
class NoteCounter : public PadEventListener {
public:
    void handlePadEvent(PadEvent& event) override
    {
        ons += event.midiEvent().isNoteOn() ? 1 : 0;
        offs += event.midiEvent().isNoteOff() ? 1 : 0;
    }
    int ons = 0;
    int offs = 0;
};

// Hands the engine a message of its own from inside the delivery of another.
class Feeder : public MidiEngineListener {
public:
    Feeder(MidiEngine& engine)
        : _engine(engine)
    {
    }
    void handleMidiMessage(MidiEvent& event) override
    {
        // The inner message differs from the one that triggers it, so the nested delivery, which
        // comes back here, stops after one level.
        if (event.message() == Bytes { 0xB0, 1, 1 }) {
            Bytes inner { 0xB0, 2, 2 };
            _engine.handleCallback(0.0, &inner);
        }
    }

private:
    MidiEngine& _engine;
};

} // namespace

// The whole input path of a hit, as the program runs it: the engine's delivery, the remapper's
// routing, the pad listeners and the note accounting, up to the send.
TEST(MidiEngineTest, theInputPathAllocatesNothingForHitsReleasesAndPassThrough)
{
    noJackServer();
    resetKeyState();
    MidiEngine engine;
    Bytes sentBytes;
    std::size_t sentCount = 0;
    // Room for far more than the 20 rounds send (1436 bytes each), so the buffer never moves.
    sentBytes.reserve(1 << 20);
    engine.sendHook([&](const MidiEvent& event) {
        allocation::Pause pause;
        sentBytes.insert(sentBytes.end(), event.message().begin(), event.message().end());
        ++sentCount;
    });
    {
        MidiRemapper remapper(engine);
        remapper.initialize();
        for (unsigned int id = 0; id < remapper.padCount(); ++id) {
            // Four notes for every pad, so a hit sends four messages: pad 0 gets 1, 3, 5, 7 and
            // pad 8 gets 2, 4, 6, 8.
            Chord chord = chordOf({ id % 7 + 1, id % 7 + 3, id % 7 + 5, id % 7 + 7 });
            remapper.setPadChord(id, chord);
        }
        NoteCounter counter;
        remapper.addPadEventListener(&counter);
        engine.addListener(&remapper.listener());

        Bytes sysex(1000, 0x11);
        sysex.front() = 0xF0;
        sysex.back() = 0xF7;
        std::vector<Bytes> messages;
        for (unsigned char pad = 0; pad < 16; ++pad) {
            messages.push_back({ 0x90, static_cast<unsigned char>(36 + pad), 100 });
            messages.push_back({ 0xA0, pad, 7 });
            messages.push_back({ 0x80, static_cast<unsigned char>(36 + pad), 64 });
        }
        messages.push_back({ 0x90, 60, 100 });
        messages.push_back({ 0xB0, 7, 100 });
        messages.push_back({ 0xF8 });
        // Last in the list, so the final bytes sent must be this message.
        messages.push_back(sysex);

        allocation::count = 0;
        allocation::counting = true;
        for (int round = 0; round < 20; ++round)
            for (Bytes& message : messages)
                MidiEngine::callback(0.001, &message, &engine);
        allocation::counting = false;
        EXPECT_EQ(allocation::count.load(), 0u);
        // Done after counting has stopped, but before the listener's counters are compared.
        remapper.drainEvents();

        // Every hit played its four notes on and off, everything else passed through as it
        // came (the sysex whole), and the other channel-1 note was dropped.
        EXPECT_EQ(counter.ons, 20 * 16);
        EXPECT_EQ(counter.offs, 20 * 16);
        // A pad's round is four note-ons, one 0xA0 message and four note-offs; controller, clock
        // and sysex add three: 20 * 147 = 2940.
        EXPECT_EQ(sentCount, 20u * (16 * (4 + 1 + 4) + 3));
        const Bytes tail(sentBytes.end() - static_cast<long>(sysex.size()), sentBytes.end());
        EXPECT_EQ(tail, sysex);
    }
    resetKeyState();
}

TEST(MidiEngineTest, aMessageLongerThanTheRoomGrowsItOnceAndArrivesWhole)
{
    noJackServer();
    MidiEngine engine;
    std::vector<std::pair<char, Bytes>> log;
    RecordingListener a(log, 'a');
    engine.addListener(&a);
    Bytes huge(MidiEngine::INPUT_BYTES + 100, 0x22);
    huge.front() = 0xF0;
    huge.back() = 0xF7;
    // This first delivery is left uncounted, as it may enlarge the engine's room.
    engine.handleCallback(0.0, &huge);
    // Keeps the log's own growth out of the count.
    log.reserve(4);
    Bytes shortOne { 0xC0, 5 };
    allocation::count = 0;
    allocation::counting = true;
    engine.handleCallback(0.0, &huge);
    // A short message after a long one shows that no bytes of the long one are left behind.
    engine.handleCallback(0.0, &shortOne);
    allocation::counting = false;
    // The listener's own copies are the only allocations.
    EXPECT_EQ(allocation::count.load(), 2u);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].second, huge);
    EXPECT_EQ(log[1].second, huge);
    EXPECT_EQ(log[2].second, shortOne);
}

TEST(MidiEngineTest, aMessageFedInWhileAnotherIsDeliveredLeavesThatOneIntact)
{
    noJackServer();
    MidiEngine engine;
    std::vector<std::pair<char, Bytes>> log;
    RecordingListener before(log, 'b'), after(log, 'a');
    Feeder feeder(engine);
    engine.addListener(&before);
    engine.addListener(&feeder);
    engine.addListener(&after);
    Bytes outer { 0xB0, 1, 1 };
    // The feeder sits in the middle: b hears the outer message, the inner one then runs through
    // all three listeners, and only afterwards does a get the outer one. That last entry would
    // differ if the inner message had overwritten it.
    engine.handleCallback(0.0, &outer);
    const std::vector<std::pair<char, Bytes>> expected = {
        { 'b', { 0xB0, 1, 1 } },
        { 'b', { 0xB0, 2, 2 } },
        { 'a', { 0xB0, 2, 2 } },
        { 'a', { 0xB0, 1, 1 } },
    };
    EXPECT_EQ(log, expected);
}
