/*
 * Turns a played root and a mode into strengths from 0 to 1 for the seven degrees: strengths()
 * fills them from the source the mode names, and choose() packs them into a list. Both go by the
 * mode passed in, while map() goes by the stored one.
 */
#include "stat/SuggestionChooser.h"

#include "stat/PadStatistics.h"

#include <algorithm>
#include <cassert>

SuggestionChooser::SuggestionChooser(PadStatistics& statistics)
    : _statistics(statistics)
    , _mode(SuggestMode::TONAL)
{
}

SuggestMap& SuggestionChooser::map()
{
    return _mode == SuggestMode::TONAL ? static_cast<SuggestMap&>(_tonalMap)
                                       : static_cast<SuggestMap&>(_statistics);
}

unsigned int SuggestionChooser::choose(unsigned int root, SuggestMode mode, Suggestions& out)
{
    std::array<float, 7> strength {};
    strengths(root, mode, strength);
    // The table suggests only what it lists; the counting modes all seven, 0 included.
    unsigned int n = 0;
    for (unsigned int j = 0; j < 7; ++j)
        if (mode != SuggestMode::TONAL || strength[j] > 0.0f)
            out[n++] = { j + 1, strength[j] };
    return n;
}

void SuggestionChooser::strengths(unsigned int root, SuggestMode mode, std::array<float, 7>& out)
{
    assert(root < 7);
    out.fill(0.0f);
    switch (mode) {
    case SuggestMode::TONAL:
        for (unsigned int degree : _tonalMap.getSuggestion(root))
            out[degree - 1] = 1.0f;
        return;
    case SuggestMode::STATISTICAL: {
        const std::vector<unsigned int>& counts = _statistics.getSuggestion(root);
        unsigned int total = 0;
        for (unsigned int count : counts)
            total += count;
        for (unsigned int j = 0; j < 7; ++j) {
            const float c
                = total == 0 ? 0.0f : static_cast<float>(counts[j]) / static_cast<float>(total);
            // Lifts the smaller shares: counts of 3 and 1 out of 4 give c = 0.75 and 0.25, and
            // strengths of 0.9375 and 0.4375. With nothing counted, all seven stay 0.
            out[j] = 1.0f - (1.0f - c) * (1.0f - c);
        }
        return;
    }
    case SuggestMode::LEARNED: {
        _statistics.learned().strengths(root, _statistics.transitions(), out);
        const float top = *std::max_element(out.begin(), out.end());
        // Scales to the likeliest root: with a top of 0.4, a probability of 0.1 becomes 0.25.
        for (float& p : out)
            p = top > 0.0f ? p / top : 0.0f;
        return;
    }
    }
}
