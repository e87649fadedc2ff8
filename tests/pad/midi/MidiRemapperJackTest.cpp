/*
 * Runs the remapper over real JACK ports: the fixture plays controller messages in, the engine and
 * remapper turn them into chords, and the test compares what reaches the synthesiser's end. One
 * test walks the shared routing table; the other changes key, mode and chords while pads are held,
 * then checks shared notes, repeated hits and shutdown. A ledger kept across exchanges shows
 * whether the note-ons and note-offs of each note match. Set-up and teardown order matters, since
 * the remapper uses the engine and the engine uses the fixture's ports.
 */
#include "pad/midi/MidiRemapper.h"

#include "JackMidiFixture.h"
#include "JackTestServer.h"
#include "MidiRemapperCases.h"
#include "TestKeyState.h"
#include "key/KeyState.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using Bytes = std::vector<unsigned char>;
using Sent = std::vector<Bytes>;

// The engine connected to the fixture's controller and synthesiser, the remapper on it, and
// pads 0, 1 and 2 holding (1 3 5), (3 5 7) and (5 7 9) in C major.
class MidiRemapperJackTest : public testing::Test {
protected:
    void SetUp() override
    {
        PALLOMEX_REQUIRE_JACK();
        resetKeyState();
        // The fixture's ports must exist before the engine initialises, because that is when it
        // looks for a controller and a synthesiser.
        jack = std::make_unique<JackMidiFixture>();
        engine = std::make_unique<MidiEngine>();
        testing::internal::CaptureStdout();
        engine->initialize();
        // The engine's printed port choice is the proof that it connected to both; without either,
        // later exchanges would fail for the wrong reason.
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_NE(out.find("Using MPD on port"), std::string::npos) << out;
        ASSERT_NE(out.find("Using Fluid Synth on port"), std::string::npos) << out;
        remapper = std::make_unique<MidiRemapper>(*engine);
        remapper->initialize();
        engine->addListener(&remapper->listener());
        Chord a = chordOf({ 1, 3, 5 }), b = chordOf({ 3, 5, 7 }), c = chordOf({ 5, 7, 9 });
        remapper->setPadChord(0, a);
        remapper->setPadChord(1, b);
        remapper->setPadChord(2, c);
        ASSERT_TRUE(jack->warmUp());
    }
    // gtest calls this even when SetUp stopped early, so the engine may still be null here.
    void TearDown() override
    {
        // Shutdown order of the program: input stops before the remapper goes.
        if (engine)
            engine->closeInput();
        remapper.reset();
        engine.reset();
        jack.reset();
        resetKeyState();
    }

    std::unique_ptr<JackMidiFixture> jack;
    std::unique_ptr<MidiEngine> engine;
    std::unique_ptr<MidiRemapper> remapper;
};

// Counts note-ons against note-offs per channel and note, as the synthesiser hears them.
class NoteLedger {
public:
    void hear(const Sent& messages)
    {
        // Note-off (0x8n) and note-on (0x9n) share their top three bits, so masking with 0xE0
        // keeps both and skips the rest: 0xB0 gives 0xA0.
        for (const Bytes& m : messages) {
            if (m.size() < 3 || ((m[0] & 0xE0) != 0x80))
                continue;
            // One number for channel and note: 0x91 with note 36 gives 1 * 128 + 36 = 164.
            const int key = (m[0] & 0x0F) * 128 + m[1];
            if ((m[0] & 0xF0) == 0x90 && m[2] > 0) {
                EXPECT_EQ(_sounding[key], 0) << "note-on for sounding note " << int(m[1]);
                _sounding[key] = 1;
                ++_balance[key];
                ++_ons;
            } else {
                // A note-on with velocity 0 lands here too. A note-off for a silent note takes the
                // balance to -1, so surplus note-offs are reported as well as hanging notes.
                _sounding[key] = 0;
                --_balance[key];
            }
        }
    }
    int ons() const { return _ons; }
    // Channel * 128 + note of every note whose note-ons and note-offs differ in number.
    std::map<int, int> unbalanced() const
    {
        std::map<int, int> result;
        for (const auto& [key, balance] : _balance)
            if (balance != 0)
                result[key] = balance;
        return result;
    }

private:
    std::map<int, int> _sounding, _balance;
    int _ons = 0;
};

} // namespace

TEST_F(MidiRemapperJackTest, padNotesBecomeChordsAndEverythingElsePassesOrIsDropped)
{
    NoteLedger ledger;
    // The ledger spans all rows, so a hit in one row needs its release in a later one.
    for (const MidiRemapperCases::Route& route : MidiRemapperCases::routes()) {
        const Sent got = jack->exchange({ route.in });
        EXPECT_EQ(got, JackTestServer::delivered(route.out))
            << "status " << int(route.in[0]) << " byte 1 "
            << int(route.in.size() > 1 ? route.in[1] : -1);
        ledger.hear(got);
    }
    EXPECT_TRUE(ledger.unbalanced().empty());
}

TEST_F(MidiRemapperJackTest, noNoteHangsWhateverChangesWhilePadsAreHeld)
{
    NoteLedger ledger;
    Chord other = chordOf({ 2, 4, 6 }), loaded = chordOf({ 1, 5 });
    // Each change runs after its message has been answered, while pads are down. A release must
    // end the notes its hit started, not those the pad would play now: pad 0 is hit in C and
    // released after the key and mode have changed. By the last step every pad has been released,
    // so the balance must be zero.
    const std::vector<std::pair<Bytes, std::function<void()>>> steps = {
        { { 0x90, 36, 100 }, nullptr },
        { { 0x90, 37, 100 },
            [&] {
                KeyState::INSTANCE()->key(2);
                remapper->updatePadChords();
            } },
        { { 0x90, 38, 90 },
            [&] {
                KeyState::INSTANCE()->mode(MINOR);
                remapper->updatePadChords();
            } },
        { { 0x80, 36, 0 }, [&] { remapper->setPadChord(1, other); } },
        { { 0x90, 36, 80 }, nullptr },
        { { 0x90, 36, 70 }, [&] { remapper->clearAllData(); } },
        { { 0x80, 37, 0 }, nullptr },
        { { 0x90, 39, 100 },
            [&] {
                // The new chord is set on copies; publishPads then hands both pads over together.
                std::vector<PadData> pads { remapper->padData(0), remapper->padData(2) };
                for (PadData& pad : pads)
                    pad.setChord(loaded);
                remapper->publishPads(pads);
            } },
        { { 0x90, 38, 100 }, [&] { remapper->clearPad(2); } },
        { { 0x90, 36, 0 }, nullptr },
        { { 0x80, 38, 0 }, nullptr },
        { { 0x80, 39, 0 }, nullptr },
    };
    for (const auto& [message, change] : steps) {
        ledger.hear(jack->exchange({ message }));
        if (change)
            change();
    }
    // Without this, a chain that sent nothing would pass the balance check.
    EXPECT_GT(ledger.ons(), 10);
    EXPECT_TRUE(ledger.unbalanced().empty());

    // Shared notes: the second pad adds only its own, the first release cuts only its own.
    resetKeyState();
    Chord a = chordOf({ 1, 3, 5 }), b = chordOf({ 3, 5, 7 });
    remapper->setPadChord(0, a);
    remapper->setPadChord(1, b);
    // Pad 1 wants 64, 67 and 71, but the first two already sound, so only 71 is sent. Pad 0's
    // release then ends 60 alone, since pad 1 still holds the others.
    EXPECT_EQ(jack->exchange({ { 0x90, 36, 100 }, { 0x90, 37, 100 }, { 0x80, 36, 0 } }),
        Sent({ { 0x90, 60, 100 }, { 0x90, 64, 100 }, { 0x90, 67, 100 }, { 0x90, 71, 100 },
            { 0x80, 60, 0 } }));
    // A second hit first turns off what the pad sounded.
    EXPECT_EQ(jack->exchange({ { 0x90, 37, 50 } }),
        Sent({ { 0x80, 64, 0 }, { 0x80, 67, 0 }, { 0x80, 71, 0 }, { 0x90, 64, 50 },
            { 0x90, 67, 50 }, { 0x90, 71, 50 } }));
    // At shutdown the remapper turns off what is still held.
    engine->closeInput();
    // Pad 1 is still down from the hit above. Only the input is closed, so the engine can still
    // send the remapper's last note-offs.
    remapper.reset();
    const Sent off = { { 0x80, 64, 0 }, { 0x80, 67, 0 }, { 0x80, 71, 0 } };
    // The note-offs arrive through JACK some time after the reset, so wait for all three before
    // reading them.
    ASSERT_TRUE(jack->synth().waitForCount(off.size()));
    Sent got;
    for (const JackMidiSink::Message& m : jack->synth().messages())
        got.push_back(m.bytes);
    EXPECT_EQ(got, off);
}
