#pragma once

#include "midi/PlaySettings.h"

// Play settings in one line: a style and the values that differ from the defaults.
inline PlaySettings playStyle(PlaySettings::Style style, unsigned int step = 25,
    PlaySettings::Rate rate = PlaySettings::Rate::EIGHTH, unsigned int gate = 80,
    unsigned int octaves = 1)
{
    PlaySettings settings;
    settings.style = style;
    settings.step = step;
    settings.rate = rate;
    settings.gate = gate;
    settings.octaves = octaves;
    return settings;
}
