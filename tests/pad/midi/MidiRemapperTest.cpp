#include "pad/midi/MidiRemapper.h"

#include "AllocationCount.h"
#include "MidiRemapperCases.h"
#include "TestKeyState.h"
#include "key/KeyState.h"
#include "music/VoiceLeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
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
        // The recording's own allocations are not the hit's.
        allocation::Pause pause;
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
    // The notes sounding on channel 1, ascending.
    std::vector<int> soundingNotes() const
    {
        std::vector<int> notes;
        for (const auto& [key, count] : sounding)
            if (count != 0 && key < 128)
                notes.push_back(key);
        return notes;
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
    // A release with no hit before it sends nothing: it would cut notes the program never
    // sounded (pad 1's, or another sender's on the synthesiser).
    EXPECT_EQ(play({ 0x80, 36, 0 }), Sent {});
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

namespace {

class RootLog : public PadEventListener {
public:
    void handlePadEvent(PadEvent& event) override { roots.push_back(event.root()); }
    std::vector<unsigned int> roots;
};

std::vector<int> noteOnsOf(const Sent& sent)
{
    std::vector<int> notes;
    for (const Bytes& m : sent)
        if (m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] > 0)
            notes.push_back(m[1]);
    return notes;
}

// Every voicing of chord that moves its notes by whole octaves within the MIDI range and keeps
// its lowest note within the range rule of the chord's own: each note at each of its octaves.
std::vector<std::vector<int>> voicingsInRange(std::vector<int> chord)
{
    std::sort(chord.begin(), chord.end());
    std::vector<std::vector<int>> all { {} };
    for (int note : chord) {
        std::vector<std::vector<int>> longer;
        for (const std::vector<int>& partial : all)
            for (int p = note % 12; p <= 127; p += 12) {
                std::vector<int> next = partial;
                next.push_back(p);
                longer.push_back(next);
            }
        all.swap(longer);
    }
    std::vector<std::vector<int>> kept;
    for (const std::vector<int>& v : all)
        if (std::abs(*std::min_element(v.begin(), v.end()) - chord.front()) <= VoiceLeader::RANGE)
            kept.push_back(v);
    return kept;
}

} // namespace

// I IV V I in C, hit and released from the controller with voice leading on: the first chord
// sounds as voiced (nothing before it), and the whole progression moves as little as any choice
// of voicings within the range rule could, found by trying every one for every chord.
TEST_F(MidiRemapperTest, voiceLeadingOverOneFourFiveOneMovesTheLeastPossible)
{
    Chord iv = chordOf({ 4, 6, 8 });
    Chord v = chordOf({ 5, 7, 9 });
    remapper->setPadChord(2, iv);
    remapper->setPadChord(3, v);
    remapper->voiceLeading(true);
    EXPECT_TRUE(remapper->voiceLeading());
    const unsigned int progression[] = { 0, 2, 3, 0 };

    std::vector<std::vector<int>> played;
    for (unsigned int pad : progression) {
        const unsigned char note = static_cast<unsigned char>(36 + pad);
        std::vector<int> ons = noteOnsOf(play({ 0x90, note, 100 }));
        std::sort(ons.begin(), ons.end());
        played.push_back(ons);
        play({ 0x80, note, 0 });
        EXPECT_TRUE(silent()) << "the release left notes sounding";
    }
    ASSERT_EQ(played.front(), std::vector<int>({ 60, 64, 67 }));
    int total = 0;
    for (std::size_t i = 1; i < played.size(); ++i)
        total += VoiceLeader::cost(played[i], played[i - 1]);

    // The least total over every choice, chord by chord: the cheapest way to each voicing.
    std::vector<std::vector<int>> ways { played.front() };
    std::vector<int> costs { 0 };
    for (std::size_t i = 1; i < played.size(); ++i) {
        const std::vector<std::vector<int>> next
            = voicingsInRange(remapper->padData(progression[i]).outputNotes());
        std::vector<int> nextCosts(next.size(), std::numeric_limits<int>::max());
        for (std::size_t a = 0; a < ways.size(); ++a)
            for (std::size_t b = 0; b < next.size(); ++b)
                nextCosts[b]
                    = std::min(nextCosts[b], costs[a] + VoiceLeader::cost(next[b], ways[a]));
        ways = next;
        costs = nextCosts;
    }
    EXPECT_EQ(total, *std::min_element(costs.begin(), costs.end()));
    // Root position all the way moves 15, 6 and 21.
    EXPECT_LT(total, 15 + 6 + 21);
}

// The chord before is what the last pad hit sounded, whatever the switch: kept across its
// release, across auditions (which never count) and across key changes (it is MIDI notes).
// Held pads share notes; voice leading switched on or off while pads are held changes none of
// what they sound, and a voiced pad's events carry the chord's own root.
TEST_F(MidiRemapperTest, theChordBeforeIsTheLastAnyPadSounded)
{
    Chord v = chordOf({ 5, 7, 9 });
    remapper->setPadChord(2, v);
    Chord inverted = chordOf({ 1, 3, 5 });
    inverted.voicing(Voicing::INV1);
    remapper->setPadChord(4, inverted);
    const unsigned int audition = remapper->addSource();
    struct Step {
        const char* what;
        std::function<Sent()> run;
        Sent sent;
    };
    const auto hit = [&](unsigned char pad) {
        return [this, pad] { return play({ 0x90, pad, 100 }); };
    };
    const auto release = [&](unsigned char pad) {
        return [this, pad] { return play({ 0x80, pad, 0 }); };
    };
    const auto leading = [&](bool on) {
        return [this, on] {
            sent.clear();
            remapper->voiceLeading(on);
            return sent;
        };
    };
    const Step steps[] = {
        { "V, off", hit(38), { { 0x90, 67, 100 }, { 0x90, 71, 100 }, { 0x90, 74, 100 } } },
        { "V released", release(38), { { 0x80, 67, 0 }, { 0x80, 71, 0 }, { 0x80, 74, 0 } } },
        { "I, off: its own voicing", hit(36),
            { { 0x90, 60, 100 }, { 0x90, 64, 100 }, { 0x90, 67, 100 } } },
        { "on while I is held", leading(true), {} },
        // From C E G: B E G moves one semitone; E and G are I's too, so only B goes out.
        { "iii over the held I", hit(37), { { 0x90, 59, 100 } } },
        { "I released", release(36), { { 0x80, 60, 0 } } },
        { "iii released: what it sounded", release(37),
            { { 0x80, 59, 0 }, { 0x80, 64, 0 }, { 0x80, 67, 0 } } },
        { "an audition",
            [&] {
                sent.clear();
                remapper->soundSource(audition, 0, 100, { 84, 88, 91 });
                remapper->releaseSource(audition);
                return sent;
            },
            { { 0x90, 84, 100 }, { 0x90, 88, 100 }, { 0x90, 91, 100 }, { 0x80, 84, 0 },
                { 0x80, 88, 0 }, { 0x80, 91, 0 } } },
        { "key of G",
            [&] {
                sent.clear();
                KeyState::INSTANCE()->key(7);
                remapper->updatePadChords();
                return sent;
            },
            {} },
        // G B D from B E G: B D G would move 2, but its B is 8 below G B D's own G: the range
        // rule keeps D G B.
        { "I of G after iii of C", hit(36),
            { { 0x90, 62, 100 }, { 0x90, 67, 100 }, { 0x90, 71, 100 } } },
        { "off while held", leading(false), {} },
        { "released as led", release(36), { { 0x80, 62, 0 }, { 0x80, 67, 0 }, { 0x80, 71, 0 } } },
        { "inverted I of G, off", hit(40),
            { { 0x90, 71, 100 }, { 0x90, 74, 100 }, { 0x90, 79, 100 } } },
        { "released", release(40), { { 0x80, 71, 0 }, { 0x80, 74, 0 }, { 0x80, 79, 0 } } },
    };
    RootLog roots;
    remapper->addPadEventListener(&roots);
    for (const Step& step : steps)
        EXPECT_EQ(step.run(), step.sent) << step.what;
    EXPECT_TRUE(silent());
    EXPECT_TRUE(remapper->noteTracker().silent());
    // Pads 2, 0, 1, 0, 1, 0, 0, 4, 4: the inverted I is still I for the statistics.
    EXPECT_EQ(roots.roots, std::vector<unsigned int>({ 4, 4, 0, 2, 0, 2, 0, 0, 0, 0 }));
}

// Chords of more than six notes sound as voiced, and are the chord before all the same; one too
// large to keep whole leaves nothing before, so the next chord sounds as voiced too.
TEST_F(MidiRemapperTest, largeChordsSoundAsVoiced)
{
    Chord seven = chordOf({ 1, 2, 3, 4, 5, 6, 7 }, 5);
    remapper->setPadChord(2, seven);
    Chord huge = chordOf({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17 });
    remapper->setPadChord(3, huge);
    remapper->voiceLeading(true);
    struct Step {
        unsigned char note;
        std::vector<int> ons;
    };
    const Step steps[] = {
        { 36, { 60, 64, 67 } },
        { 38, { 72, 74, 76, 77, 79, 81, 83 } },
        // E G B led from the seven an octave up (from C E G it would be B E G): as high as the
        // range rule lets it go, B E' G'.
        { 37, { 71, 76, 79 } },
        { 39, remapper->padData(3).outputNotes() },
        { 36, { 60, 64, 67 } },
    };
    for (const Step& step : steps) {
        std::vector<int> ons = noteOnsOf(play({ 0x90, step.note, 100 }));
        std::vector<int> expected = step.ons;
        std::sort(ons.begin(), ons.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ons, expected) << "pad note " << int(step.note);
        play({ 0x80, step.note, 0 });
        EXPECT_TRUE(silent());
    }
}

// Random hits, releases and overlaps of four voiced pads, with key, mode and chord changes and
// the switch turned on and off while pads are held: after every step the synthesiser sounds
// exactly the union of what each held pad's hit sounded (the pad's notes, or with the switch on
// those led from what the last hit sounded), and once every pad is released, nothing.
TEST_F(MidiRemapperTest, everyNoteTurnedOnIsTurnedOff)
{
    std::mt19937 random(19);
    const Voicing voicings[]
        = { Voicing::ROOT, Voicing::INV1, Voicing::INV2, Voicing::DROP2, Voicing::OPEN };
    const auto newChord = [&](unsigned int pad) {
        Chord chord;
        const unsigned int root = 1 + random() % 7;
        for (unsigned int d = 0, size = 1 + random() % 4; d < size; ++d)
            chord.addScaleValue(root + 2 * d);
        chord.octave(static_cast<int>(3 + random() % 3));
        chord.voicing(voicings[random() % 5]);
        remapper->setPadChord(pad, chord);
    };
    for (unsigned int pad = 0; pad < 4; ++pad)
        newChord(pad);

    std::map<unsigned int, std::vector<int>> held;
    std::vector<int> before;
    bool leading = false;
    unsigned int led = 0;
    for (int step = 0; step < 3000; ++step) {
        const unsigned int pad = random() % 4;
        const unsigned char note = static_cast<unsigned char>(36 + pad);
        std::string what;
        switch (random() % 10) {
        case 0:
            leading = !leading;
            remapper->voiceLeading(leading);
            what = "switch";
            break;
        case 1:
            KeyState::INSTANCE()->key(static_cast<int>(random() % 12));
            KeyState::INSTANCE()->mode(static_cast<ScaleModeName>(random() % 4));
            remapper->updatePadChords();
            what = "key and mode";
            break;
        case 2:
            newChord(pad);
            what = "chord";
            break;
        case 3:
        case 4:
        case 5:
        case 6: {
            // Held or not: a second hit of a held pad restarts it.
            const std::vector<int>& own = remapper->padData(pad).outputNotes();
            std::vector<int> expected(own.begin(), own.end());
            if (leading && !before.empty()) {
                const VoiceLeader::Notes notes = VoiceLeader::lead(before, own);
                expected.assign(notes.span().begin(), notes.span().end());
                led += expected != std::vector<int>(own.begin(), own.end()) ? 1 : 0;
            }
            play({ 0x90, note, static_cast<unsigned char>(1 + random() % 127) });
            held[pad] = expected;
            before = expected;
            what = "hit";
            break;
        }
        default:
            if (!held.count(pad))
                continue;
            play({ 0x80, note, 0 });
            held.erase(pad);
            what = "release";
            break;
        }
        std::set<int> union_;
        for (const auto& [id, notes] : held)
            union_.insert(notes.begin(), notes.end());
        ASSERT_EQ(soundingNotes(), std::vector<int>(union_.begin(), union_.end()))
            << "step " << step << ": " << what << " of pad " << pad;
    }
    for (const auto& [pad, notes] : std::map<unsigned int, std::vector<int>>(held))
        play({ 0x80, static_cast<unsigned char>(36 + pad), 0 });
    EXPECT_TRUE(silent());
    EXPECT_TRUE(remapper->noteTracker().silent());
    EXPECT_GT(led, 200u) << "too few hits were led to tell";
}

// With voice leading on, a hit from the controller and its release allocate nothing.
TEST_F(MidiRemapperTest, aLedHitAllocatesNothing)
{
    Chord seventh = chordOf({ 2, 4, 6, 8 });
    remapper->setPadChord(2, seventh);
    remapper->voiceLeading(true);
    play({ 0x90, 36, 100 });
    play({ 0x80, 36, 0 });
    allocation::count = 0;
    for (int i = 0; i < 100; ++i) {
        const unsigned char note = static_cast<unsigned char>(36 + i % 3);
        for (unsigned char status : { 0x90, 0x80 }) {
            MidiEvent event(status, note, 100, 0.0);
            allocation::counting = true;
            remapper->handleMidiMessage(event);
            allocation::counting = false;
        }
    }
    EXPECT_EQ(allocation::count, 0u);
    remapper->drainEvents();
    EXPECT_TRUE(silent());
}

// Pads and the instrument's program change sound on the output channel, auditions where they ask;
// passed-through messages keep their own; a note held across a change of channel ends where it
// sounded.
TEST_F(MidiRemapperTest, padsAuditionsAndProgramsSoundOnTheOutputChannel)
{
    const unsigned int audition = remapper->addSource();
    EXPECT_EQ(
        play({ 0x90, 36, 100 }), Sent({ { 0x90, 60, 100 }, { 0x90, 64, 100 }, { 0x90, 67, 100 } }));
    sent.clear();
    remapper->outputChannel(9);
    remapper->program(40);
    remapper->soundSource(audition, 9, 90, { 72 });
    remapper->releaseSource(audition);
    EXPECT_EQ(sent, Sent({ { 0xC9, 40 }, { 0x99, 72, 90 }, { 0x89, 72, 0 } }));
    EXPECT_EQ(play({ 0x80, 36, 0 }), Sent({ { 0x80, 60, 0 }, { 0x80, 64, 0 }, { 0x80, 67, 0 } }))
        << "held across the change: off where it sounded";
    EXPECT_EQ(
        play({ 0x90, 37, 80 }), Sent({ { 0x99, 64, 80 }, { 0x99, 67, 80 }, { 0x99, 71, 80 } }));
    EXPECT_EQ(play({ 0x90, 37, 0 }), Sent({ { 0x99, 64, 0 }, { 0x99, 67, 0 }, { 0x99, 71, 0 } }));
    EXPECT_EQ(play({ 0xB3, 7, 100 }), Sent({ { 0xB3, 7, 100 } }));
    EXPECT_TRUE(silent());
}
