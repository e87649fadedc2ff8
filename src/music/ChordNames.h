#pragma once

#include <cstddef>
#include <string>
#include <vector>

class ScaleMode;

// Names chords from the notes they sound, so that every scale mode names its own chords: the
// quality a roman numeral shows ("ii", "vii°", "V 7", "vii ø7") and a chord symbol in the key
// ("Dm", "G7/B", "B°", "F#m7b5"), its root and bass spelled with the scale's letters. Pure
// functions of their arguments; any thread.
class ChordNames {
public:
    // The chords a numeral tells apart. OTHER: none of them (a third, a fourth chord, ...).
    enum class Quality {
        OTHER,
        MAJOR,
        MINOR,
        DIMINISHED,
        AUGMENTED,
        MAJOR7,
        DOMINANT7,
        MINOR7,
        HALF_DIMINISHED7,
        DIMINISHED7,
        MINOR_MAJOR7,
        AUGMENTED_MAJOR7,
        AUGMENTED7,
    };
    // Every quality, OTHER first.
    static const std::vector<Quality>& qualities();

    // The notes of a chord of the quality: 3 for a triad, 4 for a seventh, 0 for OTHER.
    static std::size_t size(Quality quality);
    // The quality of a chord's notes (MIDI note numbers, its root first, in any octaves).
    static Quality quality(const std::vector<int>& notes);
    // The numeral of degree (1 to 7) for the quality: upper case for major, lower case for minor,
    // "°" for diminished and "+" for augmented, sevenths after a blank ("I maj7", "ii 7", "V 7",
    // "vii ø7"). OTHER gives the plain upper-case numeral.
    static std::string numeral(unsigned int degree, Quality quality);

    // The name of degree (1 or more) sounding the pitch class pc in the key (0 to 11, C = 0) and
    // mode: the degree's letter in the scale's spelling, with the accidentals that reach pc
    // ("F#", "Bb", "Eb").
    static std::string noteName(int key, const ScaleMode& mode, int degree, int pc);

    // The symbol of a chord of these degrees (ascending, as a Chord keeps them) sounding notes
    // (one per degree, root position) with bass the lowest note it sounds (its voicing's), in
    // the key and mode: "C", "Dm", "B°", "G7/B", "F#m7b5", "C5", "Csus4"; empty for no notes.
    static std::string symbol(int key, const ScaleMode& mode, const std::vector<int>& degrees,
        const std::vector<int>& notes, int bass);
};
