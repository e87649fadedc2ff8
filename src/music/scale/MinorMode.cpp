/*
 * The major scale with degrees 3, 6 and 7 lowered a semitone.
 */
#include "music/scale/MinorMode.h"

MinorMode::MinorMode()
    : ScaleMode(MINOR, "Minor")
{
    createScale();
}

void MinorMode::createScale()
{
    _offsets = { 0, 2, 3, 5, 7, 8, 10, 12 };
}
