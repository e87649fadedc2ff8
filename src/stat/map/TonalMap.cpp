/*
 * Copies a constant table into seven lists at construction and hands them out by reference, row 0
 * answering for degree 1.
 */
#include "stat/map/TonalMap.h"

#include <cassert>

TonalMap::TonalMap()
    : _suggestionMap(7)
{
    initialize();
}

void TonalMap::initialize()
{
    static const std::vector<unsigned int> TABLE[7] = {
        { 1, 3, 4, 6, 2, 5 },
        { 2, 5, 7 },
        { 3, 4, 6 },
        { 4, 1, 2, 5, 7 },
        { 5, 6, 1 },
        { 6, 4, 2 },
        { 7, 1 },
    };
    // Appends rather than replaces, so this must run once per object, as the constructor does.
    for (unsigned int i = 0; i < 7; ++i)
        _suggestionMap[i].insert(_suggestionMap[i].end(), TABLE[i].begin(), TABLE[i].end());
}

const std::vector<unsigned int>& TonalMap::getSuggestion(unsigned int i)
{
    assert(i < _suggestionMap.size());
    return _suggestionMap[i];
}
