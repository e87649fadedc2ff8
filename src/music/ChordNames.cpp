/*
 * Reduces a chord's notes to a set of semitones above its first note and looks that set up in one
 * table, which yields both the quality for numeral() and the suffix for symbol(). Spelling runs
 * separately: tonicLetter() picks the letter of the key's first degree, and noteName() counts
 * letters on from there by degree. symbol() joins the two and adds a slash and the bass when the
 * bass is not the root. Nothing is kept between calls except constant tables.
 */
#include "music/ChordNames.h"

#include "music/scale/ScaleMode.h"

#include <algorithm>
#include <cstdlib>

namespace {

using Quality = ChordNames::Quality;

// Chords as semitones above their root (pitch classes, ascending), with the quality a numeral
// shows and the suffix of the symbol. The first four rows are triads, the next eight sevenths.
struct Sound {
    std::vector<int> intervals;
    Quality quality;
    const char* suffix;
};

// Each set must start at 0 and ascend without repeats, the form intervals() produces, since
// soundOf() compares whole vectors. Every quality except OTHER has exactly one row, which size()
// relies on.
const Sound SOUNDS[] = {
    { { 0, 4, 7 }, Quality::MAJOR, "" },
    { { 0, 3, 7 }, Quality::MINOR, "m" },
    { { 0, 3, 6 }, Quality::DIMINISHED, "\u00B0" },
    { { 0, 4, 8 }, Quality::AUGMENTED, "+" },
    { { 0, 4, 7, 11 }, Quality::MAJOR7, "maj7" },
    { { 0, 4, 7, 10 }, Quality::DOMINANT7, "7" },
    { { 0, 3, 7, 10 }, Quality::MINOR7, "m7" },
    { { 0, 3, 6, 10 }, Quality::HALF_DIMINISHED7, "m7b5" },
    { { 0, 3, 6, 9 }, Quality::DIMINISHED7, "\u00B07" },
    { { 0, 3, 7, 11 }, Quality::MINOR_MAJOR7, "m(maj7)" },
    { { 0, 4, 8, 11 }, Quality::AUGMENTED_MAJOR7, "+maj7" },
    { { 0, 4, 8, 10 }, Quality::AUGMENTED7, "+7" },
    { { 0 }, Quality::OTHER, "" },
    { { 0, 7 }, Quality::OTHER, "5" },
    { { 0, 4 }, Quality::OTHER, "(no5)" },
    { { 0, 3 }, Quality::OTHER, "m(no5)" },
    { { 0, 5, 7 }, Quality::OTHER, "sus4" },
    { { 0, 2, 7 }, Quality::OTHER, "sus2" },
    { { 0, 6, 7 }, Quality::OTHER, "sus#4" },
    { { 0, 5, 6 }, Quality::OTHER, "sus4(b5)" },
    { { 0, 4, 7, 9 }, Quality::OTHER, "6" },
    { { 0, 3, 7, 9 }, Quality::OTHER, "m6" },
    { { 0, 5, 7, 10 }, Quality::OTHER, "7sus4" },
    { { 0, 2, 4, 7 }, Quality::OTHER, "add9" },
    { { 0, 2, 3, 7 }, Quality::OTHER, "m(add9)" },
    { { 0, 2, 4, 7, 11 }, Quality::OTHER, "maj9" },
    { { 0, 2, 4, 7, 10 }, Quality::OTHER, "9" },
    { { 0, 2, 3, 7, 10 }, Quality::OTHER, "m9" },
};

int pitchClass(int note)
{
    // The remainder of a negative number is negative in C++: -1 gives -1, then 11 after adding 12.
    return ((note % 12) + 12) % 12;
}

// -6 to 5: the shortest way from b up or down to a.
int shortest(int a, int b)
{
    const int d = pitchClass(a - b);
    // A difference of 11 becomes -1, one flat instead of eleven sharps; 6 becomes -6.
    return d > 5 ? d - 12 : d;
}

// Measures from the first note, not the lowest, so the root must come first. 62 65 69 74 gives 0 3
// 7 0, then 0 3 7: octave doubles vanish. The list must not be empty.
std::vector<int> intervals(const std::vector<int>& notes)
{
    std::vector<int> found;
    for (int note : notes)
        found.push_back(pitchClass(note - notes.front()));
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

const Sound* soundOf(const std::vector<int>& notes)
{
    if (notes.empty())
        return nullptr;
    const std::vector<int> set = intervals(notes);
    for (const Sound& sound : SOUNDS)
        if (sound.intervals == set)
            return &sound;
    return nullptr;
}

// C D E F G A B as pitch classes.
const int NATURAL[7] = { 0, 2, 4, 5, 7, 9, 11 };
const char LETTER[7] = { 'C', 'D', 'E', 'F', 'G', 'A', 'B' };

// The letter of the key's first degree: of the letters a sharp or flat away at most, the one that
// spells the scale with the fewest accidentals (sharps on a tie).
int tonicLetter(int key, const ScaleMode& mode)
{
    int best = 0;
    int bestCost = -1;
    for (int letter = 0; letter < 7; ++letter) {
        // Key 6 leaves only F (one sharp) and G (one flat) to try.
        if (std::abs(shortest(key, NATURAL[letter])) > 1)
            continue;
        int cost = 0;
        // Each degree takes the next letter, so the cost is the scale's total of accidentals. With
        // major scale steps, key 10 costs 10 from A (A# B# C## ...) but 2 from B (Bb and Eb), so B
        // wins.
        for (unsigned int degree = 1; degree <= 7; ++degree) {
            const int accidental = shortest(key + mode.scaleToNote(degree),
                NATURAL[(letter + static_cast<int>(degree) - 1) % 7]);
            // Seven degrees with two accidentals each cost 14, so a single degree beyond two
            // outweighs any spelling that stays within two.
            cost += std::abs(accidental) > 2 ? 100 : std::abs(accidental);
        }
        // In F#/Gb major both letters cost 6; F lies below the key (+1) and G above it (-1), so F
        // stays. Until a first letter is accepted, bestCost is -1 and this comparison has no
        // effect.
        const bool sharper = shortest(key, NATURAL[letter]) > shortest(key, NATURAL[best]);
        if (bestCost < 0 || cost < bestCost || (cost == bestCost && sharper)) {
            best = letter;
            bestCost = cost;
        }
    }
    return best;
}

} // namespace

const std::vector<ChordNames::Quality>& ChordNames::qualities()
{
    // Listed by hand: a new quality belongs here, in SOUNDS and in numeral(), or the label
    // matching in ChordShapes, which walks this list, misses it.
    static const std::vector<Quality> all = { Quality::OTHER, Quality::MAJOR, Quality::MINOR,
        Quality::DIMINISHED, Quality::AUGMENTED, Quality::MAJOR7, Quality::DOMINANT7,
        Quality::MINOR7, Quality::HALF_DIMINISHED7, Quality::DIMINISHED7, Quality::MINOR_MAJOR7,
        Quality::AUGMENTED_MAJOR7, Quality::AUGMENTED7 };
    return all;
}

std::size_t ChordNames::size(Quality quality)
{
    for (const Sound& sound : SOUNDS)
        if (sound.quality == quality && quality != Quality::OTHER)
            return sound.intervals.size();
    return 0;
}

ChordNames::Quality ChordNames::quality(const std::vector<int>& notes)
{
    const Sound* sound = soundOf(notes);
    // A set missing from the table and a row marked OTHER, such as sus4, look the same here;
    // symbol() still tells them apart.
    return sound ? sound->quality : Quality::OTHER;
}

std::string ChordNames::numeral(unsigned int degree, Quality quality)
{
    static const char* const UPPER[] = { "I", "II", "III", "IV", "V", "VI", "VII" };
    static const char* const LOWER[] = { "i", "ii", "iii", "iv", "v", "vi", "vii" };
    // Adding 6 rather than subtracting 1 keeps the unsigned value from wrapping at 0; degrees 1
    // and 8 both give index 0.
    const unsigned int i = (degree + 6) % 7;
    switch (quality) {
    case Quality::OTHER:
    case Quality::MAJOR:
        return UPPER[i];
    case Quality::MINOR:
        return LOWER[i];
    case Quality::DIMINISHED:
        return std::string(LOWER[i]) + "\u00B0";
    case Quality::AUGMENTED:
        return std::string(UPPER[i]) + "+";
    case Quality::MAJOR7:
        return std::string(UPPER[i]) + " maj7";
    case Quality::DOMINANT7:
        return std::string(UPPER[i]) + " 7";
    case Quality::MINOR7:
        return std::string(LOWER[i]) + " 7";
    case Quality::HALF_DIMINISHED7:
        return std::string(LOWER[i]) + " \u00F87";
    case Quality::DIMINISHED7:
        return std::string(LOWER[i]) + " \u00B07";
    case Quality::MINOR_MAJOR7:
        return std::string(LOWER[i]) + " maj7";
    case Quality::AUGMENTED_MAJOR7:
        return std::string(UPPER[i]) + "+ maj7";
    case Quality::AUGMENTED7:
        return std::string(UPPER[i]) + "+ 7";
    }
    // Reached only by a value outside the enumerators, as every one of them returns above.
    return UPPER[i];
}

std::string ChordNames::noteName(int key, const ScaleMode& mode, int degree, int pc)
{
    // Degrees past 7 wrap round the letters: with C as the tonic letter, degree 9 gives (0 + 9 -
    // 1) % 7 = 1, a D. The max keeps the index from going negative for degrees below 1.
    const int letter = (tonicLetter(key, mode) + std::max(degree, 1) - 1) % 7;
    const int accidental = shortest(pc, NATURAL[letter]);
    // Beyond two accidentals the degree's letter is given up for a plain sharp name: pitch class
    // 10 against G is 3 away and becomes A#.
    if (std::abs(accidental) > 2) {
        static const char* const SHARP[]
            = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        return SHARP[pitchClass(pc)];
    }
    return std::string(1, LETTER[letter])
        + std::string(std::abs(accidental), accidental > 0 ? '#' : 'b');
}

std::string ChordNames::symbol(int key, const ScaleMode& mode, const std::vector<int>& degrees,
    const std::vector<int>& notes, int bass)
{
    // name() below reads degrees and notes at the same index, so lists of unequal length give an
    // empty symbol.
    if (notes.empty() || degrees.size() != notes.size())
        return std::string();
    const auto name = [&](std::size_t i) { return noteName(key, mode, degrees[i], notes[i]); };
    const Sound* sound = soundOf(notes);
    std::string text;
    if (sound) {
        text = name(0) + sound->suffix;
    } else {
        // No symbol of its own: its notes, as they stand in the chord.
        for (std::size_t i = 0; i < notes.size(); ++i)
            text += (i == 0 ? "" : " ") + name(i);
        return text;
    }
    // Compared as pitch classes, so a root in the bass gets no slash in any octave.
    if (pitchClass(bass) == pitchClass(notes.front()))
        return text;
    // The bass takes the spelling of its own degree. In C major, notes 67 71 74 77 on degrees 5 7
    // 9 11 with bass 59 match at 71, both class 11, and give G7/B.
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (pitchClass(notes[i]) == pitchClass(bass))
            return text + "/" + name(i);
    // A bass that is none of the chord's notes has no degree to spell it by, so the symbol goes
    // without it.
    return text;
}
