#pragma once

#include "stat/SuggestMode.h"
#include "stat/map/TonalMap.h"

#include <array>

class PadStatistics;
class SuggestMap;

// Chooses what to suggest after a chord: the triads that may follow it and how strongly, from
// the tonal table (every listed degree at full strength), from the statistics (by how often each
// root followed) or from the learned model (by its probability of each root, the likeliest at
// full strength). It knows nothing of pads or the screen: the suggestor lights what it chooses.
// [GUI].
class SuggestionChooser {
public:
    // The triad on a 1-based degree, at a strength of 0 to 1.
    struct Suggestion {
        unsigned int degree;
        float strength;
    };
    // At most one triad per degree.
    using Suggestions = std::array<Suggestion, 7>;

    explicit SuggestionChooser(PadStatistics& statistics);

    SuggestMode mode() const { return _mode; }
    void mode(SuggestMode mode) { _mode = mode; }
    // The map of the tonal table, or of the statistics in the two modes that count.
    SuggestMap& map();

    // The triads after a chord on the 0-based root, by degree, as the mode chooses them;
    // returns how many. Statistical and Learned give all seven, also those of strength 0.
    unsigned int choose(unsigned int root, SuggestMode mode, Suggestions& out);
    // The strength of each 1-based degree d at d - 1, the played one included, in the mode.
    void strengths(unsigned int root, SuggestMode mode, std::array<float, 7>& out);

private:
    PadStatistics& _statistics;
    TonalMap _tonalMap;
    SuggestMode _mode;
};
