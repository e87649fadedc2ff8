#include "pad/midi/MidiRemapper.h"

#include "MidiRemapperCases.h"
#include "TestKeyState.h"
#include "key/KeyState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;
using Sent = std::vector<Bytes>;

// Records every pad event it is told of, with how much had been sent by then.
class PadLog : public PadEventListener {
public:
    PadLog(std::vector<std::string>& log, const Sent& sent, char name)
        : _log(log)
        , _sent(sent)
        , _name(name)
    {
    }
    void handlePadEvent(PadEvent& event) override
    {
        const Bytes& m = event.midiEvent().message();
        _log.push_back(std::string(1, _name) + " pad" + std::to_string(event.padData().id())
            + (event.midiEvent().isNoteOn()         ? " on"
                    : event.midiEvent().isNoteOff() ? " off"
                                                    : " ?")
            + " note" + std::to_string(m.size() > 1 ? m[1] : -1) + " after"
            + std::to_string(_sent.size()));
    }

private:
    std::vector<std::string>& _log;
    const Sent& _sent;
    char _name;
};

// An engine with no MIDI system behind it whose output is recorded, and a remapper on it.
// Pad 0 holds C E G and pad 1 E G B in C major.
class MidiRemapperTest : public testing::Test {
protected:
    MidiRemapperTest()
    {
        setenv("JACK_DEFAULT_SERVER", ("pmx-none-" + std::to_string(getpid())).c_str(), 1);
        resetKeyState();
        engine = std::make_unique<MidiEngine>();
        engine->sendHook([this](const MidiEvent& event) { record(event.message()); });
        remapper = std::make_unique<MidiRemapper>(*engine);
        remapper->initialize();
        Chord ceg = chordOf({ 1, 3, 5 });
        Chord egb = chordOf({ 3, 5, 7 });
        remapper->setPadChord(0, ceg);
        remapper->setPadChord(1, egb);
    }
    ~MidiRemapperTest() override
    {
        remapper.reset();
        resetKeyState();
    }

    void record(const Bytes& bytes)
    {
        sent.push_back(bytes);
        if (bytes.size() < 3)
            return;
        const int kind = bytes[0] & 0xF0;
        const int key = (bytes[0] & 0x0F) * 128 + bytes[1];
        if (kind == 0x90 && bytes[2] > 0) {
            EXPECT_EQ(sounding[key], 0) << "a second note-on for sounding note " << int(bytes[1]);
            ++sounding[key];
        } else if (kind == 0x80 || kind == 0x90) {
            sounding[key] = 0;
        }
    }
    // The message as the MIDI side gets it, then what it played to the GUI's listeners.
    Sent play(const Bytes& bytes)
    {
        sent.clear();
        MidiEvent event(bytes.data(), bytes.size(), 0.0);
        remapper->handleMidiMessage(event);
        const Sent played = sent;
        remapper->drainEvents();
        return played;
    }
    bool silent() const
    {
        for (const auto& [key, count] : sounding)
            if (count != 0)
                return false;
        return true;
    }

    std::unique_ptr<MidiEngine> engine;
    std::unique_ptr<MidiRemapper> remapper;
    Sent sent;
    // Per channel * 128 + note: sounding at the synthesiser.
    std::map<int, int> sounding;
};

} // namespace

TEST_F(MidiRemapperTest, routesPadNotesToChordsAndPassesOrDropsTheRest)
{
    for (const MidiRemapperCases::Route& route : MidiRemapperCases::routes())
        EXPECT_EQ(play(route.in), route.out) << "status " << int(route.in[0]);
    EXPECT_TRUE(silent());
}

// The MIDI side sends a hit's notes in its own cycle; the listeners hear of the hit when the GUI
// drains the pad events, after the notes went out.
TEST_F(MidiRemapperTest, listenersHearInOrderAndAsOftenAsRegisteredOnceTheNotesAreOut)
{
    std::vector<std::string> log;
    PadLog a(log, sent, 'a'), b(log, sent, 'b');
    remapper->addPadEventListener(&a);
    remapper->addPadEventListener(&b);
    remapper->addPadEventListener(&a);
    play({ 0x90, 36, 100 });
    play({ 0x90, 36, 0 });
    play({ 0x91, 36, 100 });
    play({ 0x90, 50, 100 });
    EXPECT_EQ(log,
        std::vector<std::string>({ "a pad0 on note36 after3", "b pad0 on note36 after3",
            "a pad0 on note36 after3", "a pad0 off note36 after3", "b pad0 off note36 after3",
            "a pad0 off note36 after3", "a pad14 on note50 after0", "b pad14 on note50 after0",
            "a pad14 on note50 after0" }));
}

TEST_F(MidiRemapperTest, aReleaseTurnsOffWhatItsHitSoundedWhateverChangedMeanwhile)
{
    Chord d = chordOf({ 2 });
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        { "key",
            [&] {
                KeyState::INSTANCE()->key(7);
                remapper->updatePadChords();
            } },
        { "mode",
            [&] {
                KeyState::INSTANCE()->mode(MINOR);
                remapper->updatePadChords();
            } },
        { "chord", [&] { remapper->setPadChord(0, d); } },
        { "clear all", [&] { remapper->clearAllData(); } },
        { "clear pad", [&] { remapper->clearPad(0); } },
        { "pad set load",
            [&] {
                std::vector<PadData> loaded { remapper->padData(0) };
                loaded.front().setChord(d);
                remapper->publishPads(loaded);
            } },
    };
    for (const auto& [name, change] : changes) {
        resetKeyState();
        Chord ceg = chordOf({ 1, 3, 5 });
        remapper->setPadChord(0, ceg);
        play({ 0x90, 36, 100 });
        change();
        EXPECT_EQ(
            play({ 0x80, 36, 40 }), Sent({ { 0x80, 60, 40 }, { 0x80, 64, 40 }, { 0x80, 67, 40 } }))
            << name;
        EXPECT_TRUE(silent()) << name;
    }
}

TEST_F(MidiRemapperTest, heldPadsShareNotesAndARepeatedHitRestartsThePad)
{
    EXPECT_EQ(
        play({ 0x90, 36, 100 }), Sent({ { 0x90, 60, 100 }, { 0x90, 64, 100 }, { 0x90, 67, 100 } }));
    EXPECT_EQ(play({ 0x90, 37, 90 }), Sent({ { 0x90, 71, 90 } }));
    EXPECT_EQ(play({ 0x80, 36, 0 }), Sent({ { 0x80, 60, 0 } }));
    // A release with no hit before it: the pad's own notes, but none another held pad sounds.
    EXPECT_EQ(play({ 0x80, 36, 0 }), Sent({ { 0x80, 60, 0 } }));
    EXPECT_EQ(play({ 0x90, 37, 80 }),
        Sent({ { 0x80, 64, 0 }, { 0x80, 67, 0 }, { 0x80, 71, 0 }, { 0x90, 64, 80 },
            { 0x90, 67, 80 }, { 0x90, 71, 80 } }));
    EXPECT_EQ(play({ 0x90, 37, 0 }), Sent({ { 0x90, 64, 0 }, { 0x90, 67, 0 }, { 0x90, 71, 0 } }));
    EXPECT_TRUE(silent());
}

TEST_F(MidiRemapperTest, keyboardPadsPlayTheSameWayAndShutdownSilencesEverything)
{
    MidiEvent on(0x90, 0, 100, 0);
    remapper->sendPadMidi(0, on);
    remapper->sendPadMidi(1, on);
    Chord doubled = chordOf({ 1, 1 });
    remapper->setPadChord(2, doubled);
    remapper->sendPadMidi(2, on);
    EXPECT_EQ(
        sent, Sent({ { 0x90, 60, 100 }, { 0x90, 64, 100 }, { 0x90, 67, 100 }, { 0x90, 71, 100 } }));
    sent.clear();
    remapper.reset();
    // Pads in id order; a note goes off when its last holder does (pad 2 sounds 60 twice).
    EXPECT_EQ(sent, Sent({ { 0x80, 64, 0 }, { 0x80, 67, 0 }, { 0x80, 71, 0 }, { 0x80, 60, 0 } }));
    EXPECT_TRUE(silent());
}

TEST_F(MidiRemapperTest, notesAboveTheMidiRangeFoldDownByOctaves)
{
    KeyState::INSTANCE()->key(11);
    Chord high = chordOf({ 1, 5, 7, 8 }, 8);
    remapper->setPadChord(3, high);
    ASSERT_EQ(remapper->padData(3).outputNotes(), std::vector<int>({ 119, 126, 130, 131 }));
    EXPECT_EQ(play({ 0x90, 39, 100 }),
        Sent({ { 0x90, 119, 100 }, { 0x90, 126, 100 }, { 0x90, 118, 100 } }));
    EXPECT_EQ(
        play({ 0x80, 39, 0 }), Sent({ { 0x80, 126, 0 }, { 0x80, 118, 0 }, { 0x80, 119, 0 } }));
    EXPECT_TRUE(silent());
}

TEST_F(MidiRemapperTest, chordsGoToTheFirstEmptyPadUntilAllAreTaken)
{
    remapper->clearAllData();
    unsigned int id = 99;
    Chord empty;
    ASSERT_TRUE(remapper->addChord(empty, &id));
    EXPECT_EQ(id, 0u);
    for (unsigned int expected = 0; expected < 16; ++expected) {
        Chord chord = chordOf({ expected % 7 + 1 });
        ASSERT_TRUE(remapper->addChord(chord, &id));
        EXPECT_EQ(id, expected);
        EXPECT_EQ(remapper->padData(expected).outputNotes().size(), 1u);
    }
    Chord more = chordOf({ 1 });
    id = 99;
    EXPECT_FALSE(remapper->addChord(more, &id));
    EXPECT_EQ(id, 99u);

    remapper->clearPad(3);
    ASSERT_TRUE(remapper->addChord(more, &id));
    EXPECT_EQ(id, 3u);

    Chord ceg = chordOf({ 1, 3, 5 });
    remapper->setPadChord(5, ceg);
    KeyState::INSTANCE()->key(7);
    EXPECT_EQ(remapper->padData(5).outputNotes(), std::vector<int>({ 60, 64, 67 }));
    remapper->updatePadChords();
    EXPECT_EQ(remapper->padData(5).outputNotes(), std::vector<int>({ 67, 71, 74 }));

    remapper->clearAllData();
    for (unsigned int i = 0; i < remapper->padCount(); ++i) {
        EXPECT_TRUE(remapper->padData(i).chord().empty());
        EXPECT_TRUE(remapper->padData(i).outputNotes().empty());
        EXPECT_EQ(remapper->padData(i).inputNote(), 36 + static_cast<int>(i));
    }
    EXPECT_EQ(remapper->padCount(), 16u);
}

TEST_F(MidiRemapperTest, aPadIdOutOfRangeStopsTheProgram)
{
    EXPECT_DEATH(remapper->padData(16), "id < _padIdList.size\\(\\)");
}

TEST_F(MidiRemapperTest, preparedPadsArePublishedTogetherAndTheOldOnesComeBack)
{
    std::vector<PadData> next = remapper->copyPads();
    ASSERT_EQ(next.size(), 16u);
    Chord d = chordOf({ 2 });
    next[0].setChord(d);
    next[1].clear();
    // Only what is handed over changes; pad 2 stays out of it.
    next.erase(next.begin() + 2, next.end());
    Chord f = chordOf({ 4 });
    remapper->setPadChord(2, f);
    remapper->publishPads(next);
    EXPECT_EQ(remapper->padData(0).outputNotes(), std::vector<int>({ 62 }));
    EXPECT_TRUE(remapper->padData(1).chord().empty());
    EXPECT_EQ(remapper->padData(2).outputNotes(), std::vector<int>({ 65 }));
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[0].outputNotes(), std::vector<int>({ 60, 64, 67 }));
    EXPECT_EQ(next[1].outputNotes(), std::vector<int>({ 64, 67, 71 }));
    EXPECT_EQ(next[1].id(), 1u);
}

// Panic: what sounds goes off, held pads and sources are forgotten (their releases send nothing),
// and every channel is told sustain off, all notes off and all sound off.
TEST_F(MidiRemapperTest, panicTurnsOffEverythingAndForgetsWhatIsHeld)
{
    const unsigned int audition = remapper->addSource();
    play({ 0x90, 36, 100 });
    MidiEvent key(0x90, 0, 100, 0);
    remapper->sendPadMidi(1, key);
    remapper->soundSource(audition, 2, 90, { 50 });
    sent.clear();
    remapper->panic();
    Sent expected;
    // Source by source, each note when its last holder lets go: pad 0's 60 (64 and 67 are pad
    // 1's too), pad 1's 64, 67 and 71, the audition's 50 on channel 3.
    for (const Bytes& off : Sent {
             { 0x80, 60, 0 }, { 0x80, 64, 0 }, { 0x80, 67, 0 }, { 0x80, 71, 0 }, { 0x82, 50, 0 } })
        expected.push_back(off);
    for (unsigned char channel = 0; channel < 16; ++channel)
        for (unsigned char controller : { 0x40, 0x7B, 0x78 })
            expected.push_back({ static_cast<unsigned char>(0xB0 | channel), controller, 0 });
    EXPECT_EQ(sent, expected);
    EXPECT_TRUE(silent());
    EXPECT_TRUE(remapper->noteTracker().silent());
    EXPECT_EQ(play({ 0x80, 36, 0 }), Sent {}) << "a forgotten pad's release sends nothing";
    sent.clear();
    remapper->releaseSource(audition);
    MidiEvent release(0x80, 0, 100, 0);
    remapper->sendPadMidi(1, release);
    EXPECT_EQ(sent, Sent {});
    // Afterwards pads play as ever.
    EXPECT_EQ(
        play({ 0x90, 36, 100 }), Sent({ { 0x90, 60, 100 }, { 0x90, 64, 100 }, { 0x90, 67, 100 } }));
}
