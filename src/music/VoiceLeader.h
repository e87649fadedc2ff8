#pragma once

#include <array>
#include <span>
#include <vector>

// Voices a chord as close as it can to what sounded before it, moving each note by whole octaves,
// so that a progression moves as little as it must. Stateless: the caller says what sounded.
// Threads: lead() and cost() run on the MIDI thread (no allocation, no exception, no lock);
// exhaustive() is the slow reference the tests and the benchmark check lead() against.
class VoiceLeader {
public:
    static constexpr unsigned int MAX_NOTES = 16;
    // Larger chords sound as voiced: the search grows as two to the number of notes.
    static constexpr unsigned int MAX_LED = 6;
    // How far the lowest note may move from the voiced chord's lowest, so that chords do not
    // drift up or down a progression.
    static constexpr int RANGE = 7;

    // Notes in a fixed array, so that returning them allocates nothing.
    struct Notes {
        std::array<int, MAX_NOTES> values {};
        unsigned int size = 0;

        std::span<const int> span() const { return { values.data(), size }; }
    };

    // The chord (its notes as its own voicing gives them) voiced closest to previous (what
    // sounded before, MIDI notes 0..127; empty for nothing), ascending. Each note keeps its pitch
    // class and stays in 0..127; different notes stay different; the lowest note stays within
    // RANGE of the chord's own lowest; of equal costs the lower candidate wins, from the bottom
    // note up. With nothing before, more than MAX_LED notes or no such candidate, the chord as
    // given, ascending. Both in any order, at most MAX_NOTES notes each.
    static Notes lead(std::span<const int> previous, std::span<const int> chord) noexcept;
    // The same answer by trying every placement of every note.
    static std::vector<int> exhaustive(std::span<const int> previous, std::span<const int> chord);
    // The movement between two chords: the sum of |a_i - b_i| over both sorted ascending, the
    // larger chord's extra top notes each paired with the other's top note. 0 when either is
    // empty. Both in any order, at most MAX_NOTES notes each.
    static int cost(std::span<const int> a, std::span<const int> b) noexcept;
};
