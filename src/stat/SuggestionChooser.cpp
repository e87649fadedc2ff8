/*
 * Turns either the tonal table or the transition counts into a list of degrees with strengths. The
 * caller passes the mode to choose, which does not look at _useStats; that flag only steers map.
 */
#include "stat/SuggestionChooser.h"

#include "stat/PadStatistics.h"

#include <cassert>

SuggestionChooser::SuggestionChooser(PadStatistics& statistics)
    : _statistics(statistics)
    , _useStats(false)
{
}

SuggestMap& SuggestionChooser::map()
{
    return _useStats ? static_cast<SuggestMap&>(_statistics) : _tonalMap;
}

unsigned int SuggestionChooser::choose(unsigned int root, bool stats, Suggestions& out)
{
    assert(root < 7);
    if (!stats) {
        unsigned int n = 0;
        for (unsigned int degree : _tonalMap.getSuggestion(root))
            if (n < out.size())
                out[n++] = { degree, 1.0f };
        return n;
    }
    const std::vector<unsigned int>& counts = _statistics.getSuggestion(root);
    unsigned int total = 0;
    for (unsigned int count : counts)
        total += count;
    for (unsigned int j = 0; j < 7; ++j) {
        // Without any counts every strength is 0, and the division is avoided.
        const float c
            = total == 0 ? 0.0f : static_cast<float>(counts[j]) / static_cast<float>(total);
        // The curve lifts small shares and keeps 0 and 1 fixed: counts 3 and 1 give shares 0.75
        // and 0.25, hence strengths 0.9375 and 0.4375.
        out[j] = { j + 1, 1.0f - (1.0f - c) * (1.0f - c) };
    }
    return 7;
}
