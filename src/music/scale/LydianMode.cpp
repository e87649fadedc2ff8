/*
 * The major scale with degree 4 raised from 5 to 6 semitones.
 */
#include "music/scale/LydianMode.h"

LydianMode::LydianMode()
    : ScaleMode(LYDIAN, "Lydian")
{
    createScale();
}

void LydianMode::createScale()
{
    _offsets = { 0, 2, 4, 6, 7, 9, 11, 12 };
}
