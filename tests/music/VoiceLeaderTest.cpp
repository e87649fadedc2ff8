#include "music/VoiceLeader.h"

#include "AllocationCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Notes = std::vector<int>;

Notes lead(const Notes& previous, const Notes& chord)
{
    const VoiceLeader::Notes led = VoiceLeader::lead(previous, chord);
    return { led.span().begin(), led.span().end() };
}

std::string text(const Notes& notes)
{
    std::string result;
    for (int note : notes)
        result += std::to_string(note) + " ";
    return result;
}

Notes sorted(Notes notes)
{
    std::sort(notes.begin(), notes.end());
    return notes;
}

// A led chord against the rules that hold whatever the previous chord: the same pitch classes,
// different notes kept apart (equal ones may split), the lowest within the range rule's reach, and
// in the MIDI range unless it sounds as voiced (a chord voiced above 127 may find no candidate).
void expectWithinTheRules(const Notes& led, const Notes& chord)
{
    const Notes voiced = sorted(chord);
    ASSERT_EQ(led.size(), voiced.size());
    if (led.empty())
        return;
    Notes ledClasses;
    Notes ownClasses;
    for (std::size_t i = 0; i < led.size(); ++i) {
        ledClasses.push_back(led[i] % 12);
        ownClasses.push_back(voiced[i] % 12);
    }
    EXPECT_EQ(sorted(ledClasses), sorted(ownClasses));
    Notes ledDistinct = led;
    Notes ownDistinct = voiced;
    EXPECT_GE(std::unique(ledDistinct.begin(), ledDistinct.end()) - ledDistinct.begin(),
        std::unique(ownDistinct.begin(), ownDistinct.end()) - ownDistinct.begin());
    EXPECT_LE(std::abs(led.front() - voiced.front()), VoiceLeader::RANGE);
    if (led != voiced) {
        EXPECT_GE(led.front(), 0);
        EXPECT_LE(led.back(), 127);
    }
}

} // namespace

TEST(VoiceLeaderTest, costPairsSortedNotesAndExtraTopNotesWithTheOtherTop)
{
    struct Case {
        Notes a, b;
        int cost;
    };
    const Case cases[] = {
        { { 60, 64, 67 }, { 60, 65, 69 }, 3 },
        { { 67, 60, 64 }, { 69, 60, 65 }, 3 },
        { { 62, 67, 71 }, { 60, 64, 67, 71 }, 2 + 3 + 4 + 0 },
        { { 60, 64, 67 }, { 62 }, 2 + 2 + 5 },
        { { 60, 72 }, { 60, 60 }, 12 },
        { {}, { 60 }, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VoiceLeader::cost(c.a, c.b), c.cost) << text(c.a) << "/ " << text(c.b);
        EXPECT_EQ(VoiceLeader::cost(c.b, c.a), c.cost) << text(c.b) << "/ " << text(c.a);
    }
}

TEST(VoiceLeaderTest, oneFourFiveOneMovesAsLittleAsTheReference)
{
    const Notes progression[] = { { 60, 64, 67 }, { 65, 69, 72 }, { 67, 71, 74 }, { 60, 64, 67 } };
    Notes previous;
    Notes referencePrevious;
    int total = 0;
    int referenceTotal = 0;
    std::vector<Notes> led;
    for (const Notes& chord : progression) {
        const Notes now = lead(previous, chord);
        const Notes reference = VoiceLeader::exhaustive(referencePrevious, chord);
        EXPECT_EQ(now, reference) << "after " << text(previous);
        total += VoiceLeader::cost(now, previous);
        referenceTotal += VoiceLeader::cost(reference, referencePrevious);
        led.push_back(now);
        previous = now;
        referencePrevious = reference;
    }
    EXPECT_EQ(total, referenceTotal);
    // The textbook voicing: C held into IV, every other voice by a step or two, G held into I.
    const std::vector<Notes> expected { { 60, 64, 67 }, { 60, 65, 69 }, { 62, 67, 71 },
        { 64, 67, 72 } };
    EXPECT_EQ(led, expected);
}

TEST(VoiceLeaderTest, casesWithinTheRulesMatchTheReference)
{
    struct Case {
        const char* what;
        Notes previous, chord, led;
    };
    const Case cases[] = {
        // 72 76 79 itself is 12 above the chord's own lowest note.
        { "range rule, previous above", { 72, 76, 79 }, { 60, 64, 67 }, { 67, 76, 84 } },
        { "range rule, previous far above", { 84, 88, 91 }, { 48, 52, 55 }, { 55, 88, 96 } },
        { "range rule, previous far below", { 48, 52, 55 }, { 72, 76, 79 }, { 67, 72, 76 } },
        { "smaller than the previous", { 60, 64, 67, 71 }, { 67, 71, 74 }, { 62, 67, 71 } },
        { "larger than the previous", { 67, 71 }, { 60, 64, 67 }, { 67, 72, 76 } },
        // 64 67 72 and 67 72 76 both cost 11: the lower wins.
        { "tie against one note", { 70 }, { 60, 64, 67 }, { 64, 67, 72 } },
        // 60 60 would cost nothing, but C and C' are different notes.
        { "octave double stays apart", { 60, 60 }, { 60, 72 }, { 60, 72 } },
        // Equal notes are one note twice: they may split.
        { "unison may split", { 64, 76 }, { 64, 64 }, { 64, 76 } },
        { "previous out of order", { 67, 60, 64 }, { 72, 69, 65 }, { 60, 65, 69 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Notes led = lead(c.previous, c.chord);
        EXPECT_EQ(led, c.led);
        EXPECT_EQ(led, VoiceLeader::exhaustive(c.previous, c.chord));
        expectWithinTheRules(led, c.chord);
    }
}

TEST(VoiceLeaderTest, nothingBeforeOrMoreThanSixNotesSoundAsVoiced)
{
    struct Case {
        const char* what;
        Notes previous, chord;
    };
    const Case cases[] = {
        { "nothing before", {}, { 67, 60, 64 } },
        { "seven notes", { 48, 52, 55 }, { 81, 60, 64, 67, 71, 74, 77 } },
        { "window above the MIDI range", { 60 }, { 140 } },
        { "nothing to lead", { 60, 64 }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lead(c.previous, c.chord), sorted(c.chord));
        EXPECT_EQ(VoiceLeader::exhaustive(c.previous, c.chord), sorted(c.chord));
    }
}

TEST(VoiceLeaderTest, matchesTheExhaustiveSearchOnRandomChords)
{
    std::mt19937 random(20240611);
    const auto uniform
        = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    unsigned int bitten = 0;
    for (int i = 0; i < 600; ++i) {
        // Mostly mid-keyboard; every fifth chord at the top or bottom, where the octaves run out
        // (at most four notes at the bottom, where the reference has the most to try).
        const bool edge = i % 5 == 4;
        const bool bottom = edge && i % 2 == 0;
        const int size = uniform(1, bottom ? 4 : 6);
        Notes chord { edge ? (bottom ? uniform(0, 12) : uniform(108, 127)) : uniform(36, 84) };
        while (static_cast<int>(chord.size()) < size) {
            // Mostly new pitches; now and then an octave double or a unison of one already there.
            const int kind = uniform(0, 9);
            const int other
                = chord[static_cast<std::size_t>(uniform(0, static_cast<int>(chord.size()) - 1))];
            chord.push_back(kind == 0 ? other + 12
                    : kind == 1       ? other
                                      : chord.front() + uniform(1, 23));
        }
        std::shuffle(chord.begin(), chord.end(), random);
        // Every third previous chord sits octaves away, where the range rule must hold it back.
        const int centre = chord.front() + (i % 3 == 0 ? uniform(-30, 30) : uniform(-6, 6));
        Notes previous;
        for (int n = uniform(0, 8); n > 0; --n)
            previous.push_back(std::clamp(centre + uniform(-12, 12), 0, 127));

        SCOPED_TRACE("case " + std::to_string(i) + ": " + text(previous) + "-> " + text(chord));
        const Notes led = lead(previous, chord);
        const Notes reference = VoiceLeader::exhaustive(previous, chord);
        ASSERT_EQ(led, reference);
        ASSERT_EQ(VoiceLeader::cost(led, previous), VoiceLeader::cost(reference, previous));
        expectWithinTheRules(led, chord);

        // The same pitch classes an octave up or down move the window: a cheaper answer there is
        // one the range rule ruled out here.
        for (int shift : { -24, -12, 12, 24 }) {
            Notes moved = chord;
            for (int& note : moved)
                note += shift;
            if (!previous.empty()
                && VoiceLeader::cost(lead(previous, moved), previous)
                    < VoiceLeader::cost(led, previous)) {
                ++bitten;
                break;
            }
        }
    }
    EXPECT_GE(bitten, 60u);
}

TEST(VoiceLeaderTest, leadAllocatesNothing)
{
    const Notes previous { 40, 52, 55, 59, 62, 64, 67, 71, 74, 76, 79, 83, 86, 88, 91, 95 };
    const Notes chords[] = { { 60, 64, 67 }, { 60, 64, 67, 71, 74, 77 }, { 60, 72, 72, 79 } };
    allocation::count = 0;
    allocation::counting = true;
    for (const Notes& chord : chords)
        VoiceLeader::lead(previous, chord);
    allocation::counting = false;
    EXPECT_EQ(allocation::count, 0u);
}
