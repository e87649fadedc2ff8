#pragma once

#include <vector>

// Which chords may follow a chord: the index names the chord played, the entries are the map's
// own answer (scale degrees for the tonal map, counts by next root for the statistics). The
// list belongs to the map and stays valid until its next getSuggestion. [GUI].
class SuggestMap {
public:
    virtual ~SuggestMap() = default;
    virtual const std::vector<unsigned int>& getSuggestion(unsigned int index) = 0;
};
