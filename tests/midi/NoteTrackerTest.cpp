/*
 * Checks the MIDI bytes a NoteTracker sends when several sources share notes on one output.
 * RecordingSender appends what it is given to the fixture's sent list, and run() empties that
 * list, performs one table row and hands back what the row caused. Rows are not independent: the
 * tracker keeps its held notes from row to row, so adding, removing or reordering one changes what
 * later rows must expect. The remaining tests call the tracker directly, for its hold counts, note
 * folding and allocations.
 */
#include "midi/NoteTracker.h"

#include "AllocationCount.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<unsigned char>;
using Sent = std::vector<Bytes>;

// RELEASE hands the row's form to release(), while RELEASE_BARE passes none and leaves the tracker
// to make the note-off itself.
enum Op { SOUND, RELEASE, RELEASE_BARE, ALL, NOTE_ON, NOTE_OFF, SILENCE };

// One operation on the tracker and what it must send; rows run in order on one tracker with
// three sources (say two pads and an audition).
struct Step {
    const char* what;
    Op op;
    unsigned int source;
    // Status byte, a placeholder for the note, then velocity and any further bytes. With note 60,
    // { 0x90, 0, 100 } must go out as { 0x90, 60, 100 }.
    Bytes form;
    std::vector<int> notes;
    Sent sent;
    // Stays true for operations without a result, since run() reports true for them.
    bool returns = true;
};

// A stand-in for the output that records what it is sent.
class RecordingSender : public MidiSender {
public:
    explicit RecordingSender(Sent& sent)
        : _sent(sent)
    {
    }
    bool send(const MidiEvent& event) override
    {
        // Storing the message can allocate. The pause keeps that out of the count which the
        // allocation test requires to be zero.
        allocation::Pause pause;
        _sent.push_back(event.message());
        return true;
    }

private:
    Sent& _sent;
};

// A tracker on a stand-in output: no engine and no MIDI system.
class NoteTrackerTest : public testing::Test {
protected:
    Sent run(const Step& step, bool& returned)
    {
        sent.clear();
        returned = true;
        const MidiEvent form(step.form.data(), step.form.size(), 0);
        switch (step.op) {
        case SOUND:
            tracker.sound(step.source, form, step.notes);
            break;
        case RELEASE:
            returned = tracker.release(step.source, form);
            break;
        case RELEASE_BARE:
            returned = tracker.release(step.source);
            break;
        case ALL:
            tracker.releaseAll();
            break;
        case NOTE_ON:
            // at() throws if a row forgets its note, where [] would be undefined behaviour.
            tracker.soundNote(step.source, form, step.notes.at(0));
            break;
        case NOTE_OFF:
            returned = tracker.releaseNote(step.source, step.notes.at(0));
            break;
        case SILENCE:
            tracker.silence(true);
            break;
        }
        return sent;
    }

    // Before the tracker, whose destructor still sends.
    Sent sent;
    RecordingSender output { sent };
    NoteTracker tracker { output };
};

} // namespace

TEST_F(NoteTrackerTest, soundsEachNoteOnceAndReleasesExactlyWhatEachSourceSounded)
{
    // Source 0 holds 60, 64, 67 and source 1 then asks for 64, 67, 71, so only 71 is new. When
    // source 0 lets go, 64 and 67 are still held by source 1 and only 60 goes off. In the folding
    // row 130 becomes 118, 143 becomes 119 and -1 becomes 11, which makes the following 11 a
    // duplicate: four notes, three note-ons.
    const Step steps[] = {
        { "a chord", SOUND, 0, { 0x90, 0, 100 }, { 60, 64, 67 },
            { { 0x90, 60, 100 }, { 0x90, 64, 100 }, { 0x90, 67, 100 } } },
        { "shared notes are not sounded again", SOUND, 1, { 0x90, 0, 90 }, { 64, 67, 71 },
            { { 0x90, 71, 90 } } },
        { "a release turns off only what no other source holds", RELEASE, 0, { 0x80, 0, 40 }, {},
            { { 0x80, 60, 40 } } },
        { "released twice: nothing, and says so", RELEASE, 0, { 0x80, 0, 40 }, {}, {}, false },
        { "another channel counts apart, further bytes kept", SOUND, 2, { 0x93, 0, 70, 0x7F },
            { 64 }, { { 0x93, 64, 70, 0x7F } } },
        { "a sounding source sounds again: released first", SOUND, 1, { 0x90, 0, 80 }, { 62 },
            { { 0x80, 64, 0 }, { 0x80, 67, 0 }, { 0x80, 71, 0 }, { 0x90, 62, 80 } } },
        { "velocity 0 release keeps its kind, on the source's channel", RELEASE, 2, { 0x90, 0, 0 },
            {}, { { 0x93, 64, 0 } } },
        { "a doubled note goes off where it was last mentioned", SOUND, 0, { 0x90, 0, 100 },
            { 67, 60, 72, 60 }, { { 0x90, 67, 100 }, { 0x90, 60, 100 }, { 0x90, 72, 100 } } },
        { "", RELEASE, 0, { 0x80, 0, 0 }, {},
            { { 0x80, 67, 0 }, { 0x80, 72, 0 }, { 0x80, 60, 0 } } },
        { "above 127 folds down, below 0 up", SOUND, 0, { 0x90, 0, 100 }, { 130, 143, -1, 11 },
            { { 0x90, 118, 100 }, { 0x90, 119, 100 }, { 0x90, 11, 100 } } },
        { "an empty chord still holds the source", SOUND, 2, { 0x90, 0, 1 }, {}, {} },
        { "", RELEASE, 2, { 0x80, 0, 0 }, {}, {}, true },
        { "two-byte forms stay two bytes", SOUND, 2, { 0x95, 0 }, { 50 }, { { 0x95, 50 } } },
        { "all off at quit, sources in id order, bare note-offs", ALL, 0, {}, {},
            { { 0x80, 118, 0 }, { 0x80, 119, 0 }, { 0x80, 11, 0 }, { 0x80, 62, 0 },
                { 0x85, 50, 0 } } },
        { "nothing left", RELEASE_BARE, 1, {}, {}, {}, false },
    };
    // Ids count up from 0 in the order of the calls, which is what lets the rows name their
    // sources by number.
    for (unsigned int i = 0; i < 3; ++i)
        EXPECT_EQ(tracker.addSource(), i);
    EXPECT_EQ(tracker.sourceCount(), 3u);
    EXPECT_TRUE(tracker.silent());
    for (const Step& step : steps) {
        bool returned = false;
        EXPECT_EQ(run(step, returned), step.sent) << step.what;
        EXPECT_EQ(returned, step.returns) << step.what;
    }
    EXPECT_TRUE(tracker.silent());
    for (unsigned int i = 0; i < 3; ++i)
        EXPECT_FALSE(tracker.sounding(i));
}

// The shaping stage's timed notes: one note at a time per source, mixed with whole chords of
// other sources; a note-off only once no source holds the note, never for one not sounded.
TEST_F(NoteTrackerTest, notesOneByOneCountLikeChordsAndNeverTurnOffWhatDidNotSound)
{
    // NOTE_OFF rows carry no form, so the channel of the note-off has to come from what the source
    // sounded. Source 0 sounds 60 twice and needs two offs: the first sends nothing, the second
    // sends { 0x80, 60, 0 }, and a third returns false. Its off for 67 also returns false,
    // although source 1 holds that note at the time.
    const Step steps[] = {
        { "a strum's first note", NOTE_ON, 0, { 0x90, 0, 90 }, { 60 }, { { 0x90, 60, 90 } } },
        { "its next, later", NOTE_ON, 0, { 0x90, 0, 90 }, { 64 }, { { 0x90, 64, 90 } } },
        { "a chord sharing a note", SOUND, 1, { 0x90, 0, 100 }, { 64, 67 }, { { 0x90, 67, 100 } } },
        { "the shared note's off waits for the chord", NOTE_OFF, 0, {}, { 64 }, {} },
        { "the same note twice in one source: once on", NOTE_ON, 0, { 0x90, 0, 90 }, { 60 }, {} },
        { "", NOTE_OFF, 0, {}, { 60 }, {} },
        { "", NOTE_OFF, 0, {}, { 60 }, { { 0x80, 60, 0 } } },
        { "its last note gone, the source sounds no more", NOTE_OFF, 0, {}, { 60 }, {}, false },
        { "a note it never sounded: nothing", NOTE_OFF, 0, {}, { 67 }, {}, false },
        { "folded like chords", NOTE_ON, 2, { 0x92, 0, 70 }, { 130 }, { { 0x92, 118, 70 } } },
        { "another channel: the source's notes go first", NOTE_ON, 2, { 0x93, 0, 70 }, { 50 },
            { { 0x82, 118, 0 }, { 0x93, 50, 70 } } },
        { "a whole release takes the notes too", RELEASE_BARE, 2, {}, {}, { { 0x83, 50, 0 } } },
        { "a timed off after it: nothing", NOTE_OFF, 2, {}, { 50 }, {}, false },
        { "silence, then a timed off: nothing", NOTE_ON, 2, { 0x90, 0, 70 }, { 40 },
            { { 0x90, 40, 70 } } },
        { "", SILENCE, 0, {}, {}, { { 0x80, 64, 0 }, { 0x80, 67, 0 }, { 0x80, 40, 0 } } },
        { "", NOTE_OFF, 2, {}, { 40 }, {}, false },
    };
    for (unsigned int i = 0; i < 3; ++i)
        tracker.addSource();
    for (const Step& step : steps) {
        bool returned = true;
        EXPECT_EQ(run(step, returned), step.sent) << step.what;
        EXPECT_EQ(returned, step.returns) << step.what;
    }
    EXPECT_TRUE(tracker.silent());
    EXPECT_FALSE(tracker.sounding(0));
}

TEST_F(NoteTrackerTest, countsFollowEverySourceAndTheConvenienceFormIsANoteOn)
{
    const unsigned int pad = tracker.addSource();
    const unsigned int audition = tracker.addSource();
    // A note named twice in one chord counts twice but is sent once. With the audition's 60 added,
    // count(0, 60) is 2 + 1 = 3 after a single note-on.
    tracker.sound(pad, MidiEvent(0x90, 0, 100, 0), { 60, 60, 64 });
    tracker.sound(audition, 0, 90, { 60, 67 });
    EXPECT_EQ(sent, Sent({ { 0x90, 60, 100 }, { 0x90, 64, 100 }, { 0x90, 67, 90 } }));
    EXPECT_EQ(tracker.count(0, 60), 3u);
    EXPECT_EQ(tracker.count(0, 64), 1u);
    EXPECT_EQ(tracker.count(0, 67), 1u);
    EXPECT_EQ(tracker.count(1, 60), 0u);
    EXPECT_TRUE(tracker.sounding(pad) && tracker.sounding(audition));
    EXPECT_FALSE(tracker.silent());

    sent.clear();
    // Takes away only the audition's share: 60 drops from 3 to 2 and stays on, while 67 drops from
    // 1 to 0 and is turned off.
    EXPECT_TRUE(tracker.release(audition));
    EXPECT_EQ(sent, Sent({ { 0x80, 67, 0 } }));
    EXPECT_EQ(tracker.count(0, 60), 2u);
    EXPECT_FALSE(tracker.silent());

    sent.clear();
    // The pad still holds 60 on channel 0, yet the note is sent, because holds are counted per
    // channel.
    tracker.sound(audition, 9, 127, { 60 });
    EXPECT_EQ(sent, Sent({ { 0x99, 60, 127 } }));
    EXPECT_EQ(tracker.count(9, 60), 1u);
}

TEST(NoteTrackerFoldTest, foldsByWholeOctavesIntoTheMidiRange)
{
    struct Fold {
        int note;
        int folded;
    };
    // Folding stops at the first octave inside the range: 140 - 12 = 128 is still too high, so 140
    // gives 116. The largest int leaves remainder 7 and lands on 127; the smallest leaves -8 and
    // lands on 4. The smallest is written as a subtraction because 2147483648 does not fit an int.
    const Fold cases[] = { { 0, 0 }, { 60, 60 }, { 127, 127 }, { 128, 116 }, { 131, 119 },
        { 139, 127 }, { 140, 116 }, { 1000, 124 }, { -1, 11 }, { -12, 0 }, { -13, 11 },
        { 2147483647, 127 }, { -2147483647 - 1, 4 } };
    for (const Fold& c : cases) {
        const int folded = NoteTracker::foldNote(c.note);
        EXPECT_EQ(folded, c.folded) << c.note;
        // Takes the remainder of the note before subtracting, since folded - c.note would overflow
        // for the smallest int.
        EXPECT_EQ((folded - c.note % 12) % 12, 0) << c.note;
        EXPECT_TRUE(folded >= 0 && folded <= 127) << c.note;
    }
}

TEST_F(NoteTrackerTest, allocatesNothingOnceItsSourcesExist)
{
    // Sources 0 to 15 play the same small chord, and source 16 takes the oversized one.
    for (unsigned int i = 0; i < 17; ++i)
        tracker.addSource();
    // Every note of the range, many times over, and a long form: the most a source can hold.
    std::vector<int> everything;
    for (int round = 0; round < 8; ++round)
        for (int note = -20; note < 150; ++note)
            everything.push_back(note);
    const std::vector<int> chord = { 60, 64, 67, 71 };
    const MidiEvent on(0x90, 0, 100, 0), off(0x80, 0, 64, 0);
    const Bytes longBytes(40, 0x11);
    MidiEvent longOn(longBytes.data(), longBytes.size(), 0);
    // Turns the filler into a note-on for channel 2 that is 40 bytes long.
    longOn.message()[0] = 0x92;
    // Once, so the scratch has met the longest form.
    tracker.sound(16, longOn, chord);
    // Counting then starts with no notes held, as every later round does too.
    tracker.releaseAll();

    allocation::count = 0;
    allocation::counting = true;
    for (int round = 0; round < 50; ++round) {
        for (unsigned int pad = 0; pad < 16; ++pad)
            tracker.sound(pad, on, chord);
        tracker.sound(16, longOn, everything);
        // Even pads are released one by one and odd pads are left to releaseAll(), so both ways
        // run while allocations are counted.
        for (unsigned int pad = 0; pad < 16; pad += 2)
            tracker.release(pad, off);
        tracker.releaseAll();
    }
    // Counting ends before the expectations, so nothing the test framework allocates can be
    // counted.
    allocation::counting = false;
    EXPECT_EQ(allocation::count.load(), 0u);
    EXPECT_TRUE(tracker.silent());
}
