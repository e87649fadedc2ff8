#pragma once

#include <string>
#include <vector>

// The chord selector's library as data: seven shapes of scale degrees, each moved up the scale
// one degree a row (the eighth row repeats the first an octave up), and the labels the selector
// gives its rows. The Triad and Seventh columns name each row by the quality its notes sound in
// the mode of the moment ("ii", "vii°", "V 7", "vii ø7"); the others by a fixed numeral and
// suffix ("i3", "I 4"). Pure functions; any thread.
class ChordShapes {
public:
    enum class Labels {
        // A lower-case numeral and the suffix.
        LOWER,
        // An upper-case numeral and the suffix.
        UPPER,
        // The numeral by quality.
        QUALITY,
    };
    struct Shape {
        const char* title;
        std::vector<int> base;
        Labels labels;
        const char* suffix;
    };
    static constexpr unsigned int ROWS = 8;

    // "Note", "Thirds", "Power", "Octave", "Triad", "Seventh", "Fourth", in the selector's order.
    static const std::vector<Shape>& library();
    // The degrees of a row: the base, each raised by the row (the last row: the base itself).
    static std::vector<int> degrees(const Shape& shape, unsigned int row);

    // The label of a row whose chord sounds notes (root position, root first) in the mode of the
    // moment. The one place where the selector's labels are made.
    static std::string label(const Shape& shape, unsigned int row, const std::vector<int>& notes);

    // What a pad shows for a chord of these degrees sounding notes now: the selector's label for
    // it when the stored label is one the selector gives such a chord in any mode (the upper-case
    // numerals of earlier versions included), so that "ii" becomes "ii°" in Minor; else the
    // stored label.
    static std::string shown(
        const std::vector<int>& degrees, const std::string& stored, const std::vector<int>& notes);

private:
    // Every label the selector gives a row in some mode, and the ones it gave before.
    static bool givenLabel(const Shape& shape, unsigned int row, const std::string& label);
};
