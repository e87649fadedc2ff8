/*
 * Whole steps throughout, except the semitones 4 to 5 and 11 to 12.
 */
#include "music/scale/MajorMode.h"

MajorMode::MajorMode()
    : ScaleMode(MAJOR, "Major")
{
    createScale();
}

void MajorMode::createScale()
{
    _offsets = { 0, 2, 4, 5, 7, 9, 11, 12 };
}
