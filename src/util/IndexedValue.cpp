/*
 * Ranks by strict less-than; equal values tie, whatever their index.
 */
#include "util/IndexedValue.h"

bool compareValues(IndexedValue x, IndexedValue y)
{
    return x.value < y.value;
}
