#pragma once

#include "stat/map/SuggestMap.h"

#include <vector>

// The fixed rule book of tonal suggestions: for a chord on root degree i + 1, the 1-based degrees
// whose chords may follow, the played degree first. Never changes after construction, so any
// thread may read it.
class TonalMap : public SuggestMap {
public:
    TonalMap();

    void initialize();
    // The list itself, not a copy. Requires i < 7.
    const std::vector<unsigned int>& getSuggestion(unsigned int i) override;

private:
    std::vector<std::vector<unsigned int>> _suggestionMap;
};
