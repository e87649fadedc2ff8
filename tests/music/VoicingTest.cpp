/*
 * Checks how Voicings turns the notes of a chord into inversions, drop 2 and open position, using
 * literal MIDI note numbers. apply() is compared with worked rows first, then tested on chords
 * with doubled notes and for the pitch classes and distinct pitches it must keep. available()
 * decides which voicings a chord offers, and next() and prev() have to walk exactly that list and
 * wrap at its ends. The last test covers the text form, where parse() must undo fileValue().
 */
#include "music/Voicings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Notes = std::vector<int>;

const Notes TRIAD { 60, 64, 67 };
const Notes SEVENTH { 60, 64, 67, 71 };

// availableFor reports voicings in this order, so the expected lists below have to keep to it.
const Voicing ALL[]
    = { Voicing::ROOT, Voicing::INV1, Voicing::INV2, Voicing::INV3, Voicing::DROP2, Voicing::OPEN };

std::vector<Voicing> availableFor(const Notes& notes)
{
    std::vector<Voicing> result;
    for (Voicing v : ALL) {
        if (Voicings::available(v, notes))
            result.push_back(v);
    }
    return result;
}

std::string nameOf(Voicing v)
{
    return v == Voicing::ROOT ? "root" : std::string(Voicings::fileValue(v));
}

} // namespace

TEST(VoicingTest, eachVoicingMovesNotesOfATriadAndASeventh)
{
    struct Case {
        Voicing voicing;
        Notes notes;
        Notes voiced;
    };
    // INVn moves the lowest note up an octave n times: 60 64 67 becomes 64 67 72, then 67 72 76.
    // DROP2 lowers the second note from the top, so 64 becomes 52 in the triad and 67 becomes 55
    // in the seventh. OPEN raises every second note, so the seventh's 64 and 71 become 76 and 83.
    // INV3 of a triad is the whole chord an octave up; apply() still carries it out, though
    // available() does not offer it.
    const Case cases[] = {
        { Voicing::ROOT, TRIAD, { 60, 64, 67 } },
        { Voicing::INV1, TRIAD, { 64, 67, 72 } },
        { Voicing::INV2, TRIAD, { 67, 72, 76 } },
        { Voicing::INV3, TRIAD, { 72, 76, 79 } },
        { Voicing::DROP2, TRIAD, { 52, 60, 67 } },
        { Voicing::OPEN, TRIAD, { 60, 67, 76 } },
        { Voicing::ROOT, SEVENTH, { 60, 64, 67, 71 } },
        { Voicing::INV1, SEVENTH, { 64, 67, 71, 72 } },
        { Voicing::INV2, SEVENTH, { 67, 71, 72, 76 } },
        { Voicing::INV3, SEVENTH, { 71, 72, 76, 79 } },
        { Voicing::DROP2, SEVENTH, { 55, 60, 64, 71 } },
        { Voicing::OPEN, SEVENTH, { 60, 67, 76, 83 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.voicing) + " of " + std::to_string(c.notes.size()) + " notes");
        EXPECT_EQ(Voicings::apply(c.voicing, c.notes), c.voiced);
        // Any order in; ascending out, except root position, which keeps the order given.
        Notes shuffled(c.notes.rbegin(), c.notes.rend());
        EXPECT_EQ(
            Voicings::apply(c.voicing, shuffled), c.voicing == Voicing::ROOT ? shuffled : c.voiced);
    }
}

TEST(VoicingTest, voicingsThatChangeNothingAreNotAvailable)
{
    using enum Voicing;
    struct Case {
        Notes notes;
        std::vector<Voicing> available;
    };
    // An inversion that only shifts the whole chord by octaves is left out: INV2 of 60 64 would be
    // 72 76. INV1 of 63 67 71 is 67 71 75, four semitones up throughout, and stays available
    // because four is not a whole octave.
    const Case cases[] = {
        { {}, { ROOT } },
        { { 60 }, { ROOT } },
        { { 60, 64 }, { ROOT, INV1, DROP2, OPEN } },
        { { 60, 64, 67 }, { ROOT, INV1, INV2, DROP2, OPEN } },
        { { 60, 64, 67, 71 }, { ROOT, INV1, INV2, INV3, DROP2, OPEN } },
        { { 60, 64, 67, 71, 74 }, { ROOT, INV1, INV2, INV3, DROP2, OPEN } },
        // Wider than an octave: inversions still stop below the number of notes.
        { { 60, 76 }, { ROOT, INV1, DROP2, OPEN } },
        // Harmonic minor's III+ and vii°7: inverted, every note moves by the same interval, but
        // not by octaves, so the shape changes.
        { { 63, 67, 71 }, { ROOT, INV1, INV2, DROP2, OPEN } },
        { { 59, 62, 65, 68 }, { ROOT, INV1, INV2, INV3, DROP2, OPEN } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.notes.size()) + " notes");
        EXPECT_EQ(availableFor(c.notes), c.available);
    }
}

// A moved note must not land on a pitch the chord already has. INV1 of 60 72 would put 60 on 72,
// so the result is 72 84, and DROP2 of 60 64 72 76 would put 72 on 60, so it ends at 48. Equal
// notes move together and count as one pitch: OPEN on 60 64 64 67 raises both 64s to 76 and leaves
// 67, the third distinct pitch, in place.
TEST(VoicingTest, repeatedPitchesNeverFoldOrSplit)
{
    using enum Voicing;
    struct Case {
        Notes notes;
        Voicing voicing;
        Notes voiced;
    };
    // Degrees 1 and 8, 1 3 8, 3 and 3, 1 3 3 5 and 1 3 5 10 (an E an octave above the E).
    const Case cases[] = {
        { { 60, 72 }, INV1, { 72, 84 } },
        { { 60, 72 }, DROP2, { 48, 72 } },
        { { 60, 72 }, OPEN, { 60, 84 } },
        { { 60, 64, 72 }, INV1, { 64, 72, 84 } },
        { { 60, 64, 72 }, INV2, { 72, 76, 84 } },
        { { 64, 64 }, INV1, { 76, 76 } },
        { { 60, 64, 64, 67 }, INV1, { 64, 64, 67, 72 } },
        { { 60, 64, 64, 67 }, OPEN, { 60, 67, 76, 76 } },
        { { 60, 64, 67, 76 }, OPEN, { 60, 67, 76, 88 } },
        { { 60, 64, 72, 76 }, DROP2, { 48, 60, 64, 76 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.voicing) + " of " + std::to_string(c.notes.front()) + "..");
        EXPECT_EQ(Voicings::apply(c.voicing, c.notes), c.voiced);
    }

    // An octave dyad has no inversion, a unison no voicing at all; C E C' inverts once.
    EXPECT_EQ(availableFor({ 60, 72 }), (std::vector<Voicing> { ROOT, DROP2, OPEN }));
    // INV1 would give 76 76, the same unison an octave up.
    EXPECT_EQ(availableFor({ 64, 64 }), (std::vector<Voicing> { ROOT }));
    // INV2 would give 72 76 84, which is 60 64 72 raised by an octave, so only INV1 remains.
    EXPECT_EQ(availableFor({ 60, 64, 72 }), (std::vector<Voicing> { ROOT, INV1, DROP2, OPEN }));
}

TEST(VoicingTest, everyVoicingKeepsPitchClassesAndDistinctPitches)
{
    const Notes chords[] = { TRIAD, SEVENTH, { 60, 72 }, { 60, 64, 72 }, { 64, 64, 67 },
        { 48, 60, 64, 67, 72, 76 }, { 60, 76, 79 }, { 55, 60, 64, 71, 74 } };
    // The classes are sorted but not made unique, so a doubled note that got lost would show up as
    // a shorter list.
    const auto classes = [](const Notes& notes) {
        Notes result;
        for (int note : notes)
            result.push_back(note % 12);
        std::sort(result.begin(), result.end());
        return result;
    };
    // Takes its argument by value because sorting and std::unique rewrite it. The sort is needed
    // since std::unique only drops equal neighbours.
    const auto distinct = [](Notes notes) {
        std::sort(notes.begin(), notes.end());
        return std::unique(notes.begin(), notes.end()) - notes.begin();
    };
    for (const Notes& chord : chords) {
        for (Voicing v : ALL) {
            SCOPED_TRACE(nameOf(v) + " of " + std::to_string(chord.size()) + " notes");
            const Notes voiced = Voicings::apply(v, chord);
            EXPECT_EQ(classes(voiced), classes(chord));
            EXPECT_EQ(distinct(voiced), distinct(chord));
        }
    }
}

TEST(VoicingTest, nextAndPrevStepThroughAvailableVoicingsAndWrap)
{
    using enum Voicing;
    struct Case {
        Notes notes;
        std::vector<Voicing> cycle;
    };
    // Each cycle starts after ROOT and ends on it, so a walk of cycle.size() steps from ROOT must
    // visit every entry and come back.
    const Case cases[] = {
        { TRIAD, { INV1, INV2, DROP2, OPEN, ROOT } },
        { SEVENTH, { INV1, INV2, INV3, DROP2, OPEN, ROOT } },
        { { 60, 72 }, { DROP2, OPEN, ROOT } },
        { { 60 }, { ROOT } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.notes.size()) + " notes");
        std::vector<Voicing> forward;
        std::vector<Voicing> backward;
        Voicing v = ROOT;
        Voicing w = ROOT;
        for (std::size_t i = 0; i < c.cycle.size(); ++i) {
            forward.push_back(v = Voicings::next(v, c.notes));
            backward.push_back(w = Voicings::prev(w, c.notes));
        }
        EXPECT_EQ(forward, c.cycle);
        // Backwards, the walk meets the same voicings in reverse with ROOT still last. Skipping
        // the first reversed element leaves ROOT out, and the next line puts it back at the end: a
        // triad gives OPEN, DROP2, INV2, INV1, ROOT.
        std::vector<Voicing> reversed(c.cycle.rbegin() + 1, c.cycle.rend());
        reversed.push_back(ROOT);
        EXPECT_EQ(backward, reversed);
    }
    // From a voicing the chord does not offer (its notes changed): on to the next one it does.
    EXPECT_EQ(Voicings::next(INV3, TRIAD), DROP2);
    // INV3 keeps its place in the order even where it is not offered, so stepping back finds INV2
    // and does not restart from ROOT.
    EXPECT_EQ(Voicings::prev(INV3, TRIAD), INV2);
}

TEST(VoicingTest, fileValuesRoundTripAndUnknownOnesAreRefused)
{
    struct Case {
        Voicing voicing;
        const char* fileValue;
        const char* name;
    };
    const Case cases[] = {
        { Voicing::ROOT, "", "" },
        { Voicing::INV1, "inv1", "1st inv" },
        { Voicing::INV2, "inv2", "2nd inv" },
        { Voicing::INV3, "inv3", "3rd inv" },
        { Voicing::DROP2, "drop2", "drop 2" },
        { Voicing::OPEN, "open", "open" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Voicings::fileValue(c.voicing), c.fileValue);
        EXPECT_EQ(Voicings::name(c.voicing), c.name);
        // ROOT stays out of the round trip, because parse() has no text that stands for it.
        if (c.voicing != Voicing::ROOT) {
            EXPECT_EQ(Voicings::parse(Voicings::fileValue(c.voicing)), c.voicing);
        }
    }
    // Root position is written as no value at all.
    for (const char* unknown : { "sideways", "", "INV1", "inv4", "open " })
        EXPECT_EQ(Voicings::parse(unknown), std::nullopt) << unknown;
}
