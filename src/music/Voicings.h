#pragma once

#include "music/Voicing.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

// The voicings as data: their file values and names, and what each does to a chord's notes.
// Pure functions: any thread may call them, though apply(), available(), next() and prev()
// allocate (the GUI thread works out a pad's notes; the MIDI thread only reads them).
class Voicings {
public:
    static constexpr unsigned int COUNT = 6;

    // What a pad set file writes; empty for root position, which a file leaves unwritten.
    static std::string_view fileValue(Voicing voicing);
    // The voicing a file value names. Nothing for any other text, the empty one included, so that
    // a reader can refuse the file.
    static std::optional<Voicing> parse(std::string_view value);
    // The short name shown beside a chord; empty for root position.
    static std::string_view name(Voicing voicing);

    // The chord's notes (MIDI note numbers, in any order) in this voicing, ascending. Root position
    // returns them as given, order and all. Notes may leave 0..127 as root position's may; the
    // output folds them.
    static std::vector<int> apply(Voicing voicing, std::span<const int> notes);
    // Whether the voicing changes the chord's shape. Root position always is.
    static bool available(Voicing voicing, std::span<const int> notes);
    // The next or previous available voicing in stepping order, wrapping through root position.
    static Voicing next(Voicing voicing, std::span<const int> notes);
    static Voicing prev(Voicing voicing, std::span<const int> notes);
};
