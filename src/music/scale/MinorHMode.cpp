/*
 * The minor scale with degree 7 raised from 10 to 11 semitones.
 */
#include "music/scale/MinorHMode.h"

MinorHMode::MinorHMode()
    : ScaleMode(MINOR_H, "Minor(H)")
{
    createScale();
}

void MinorHMode::createScale()
{
    _offsets = { 0, 2, 3, 5, 7, 8, 11, 12 };
}
