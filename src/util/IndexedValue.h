#pragma once

// A value to rank together with its position in the input.
struct IndexedValue {
    unsigned int value;
    unsigned int index;
};

// Orders by value alone, as unsigned integers.
bool compareValues(IndexedValue x, IndexedValue y);
