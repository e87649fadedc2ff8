#pragma once

#include "stat/map/TonalMap.h"

#include <array>

class PadStatistics;
class SuggestMap;

// Chooses what to suggest after a chord: the triads that may follow it and how strongly, from
// the tonal table (every listed degree at full strength) or from the statistics (by how often
// each root followed). It knows nothing of pads or the screen: the suggestor lights what it
// chooses. [GUI].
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

    void useStats(bool on) { _useStats = on; }
    bool isUsingStats() const { return _useStats; }
    // The map of the mode: the statistics or the tonal table.
    SuggestMap& map();

    // The triads after a chord on the 0-based root, in the order they are lit, from the
    // statistics when stats, else from the tonal table; returns how many. The statistics give
    // all seven, also those of strength 0.
    unsigned int choose(unsigned int root, bool stats, Suggestions& out);

private:
    PadStatistics& _statistics;
    TonalMap _tonalMap;
    bool _useStats;
};
