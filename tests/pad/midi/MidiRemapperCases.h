#pragma once

#include "TestChords.h"
#include "music/Chord.h"

#include <initializer_list>
#include <vector>

// The remapper's routing, as one table for the in-process and the real-port tests. Pads 0 and 1
// hold (1 3 5) and (3 5 7) in C major, pad 3 has no chord; rows run in order.
namespace MidiRemapperCases {

using Bytes = std::vector<unsigned char>;

struct Route {
    Bytes in;
    std::vector<Bytes> out;
};

inline const std::vector<Route>& routes()
{
    static const std::vector<Route> table = {
        { { 0x90, 36, 100 }, { { 0x90, 60, 100 }, { 0x90, 64, 100 }, { 0x90, 67, 100 } } },
        { { 0x80, 36, 64 }, { { 0x80, 60, 64 }, { 0x80, 64, 64 }, { 0x80, 67, 64 } } },
        { { 0x90, 37, 1 }, { { 0x90, 64, 1 }, { 0x90, 67, 1 }, { 0x90, 71, 1 } } },
        { { 0x90, 37, 0 }, { { 0x90, 64, 0 }, { 0x90, 67, 0 }, { 0x90, 71, 0 } } },
        // A pad without a chord, notes of no pad, a note message without its note: nothing.
        { { 0x90, 39, 100 }, {} },
        { { 0x90, 52, 100 }, {} },
        { { 0x80, 35, 0 }, {} },
        { { 0x80, 60, 0 }, {} },
        { { 0x90 }, {} },
        { { 0xD0, 64 }, {} },
        // Everything else unchanged, system exclusive whole.
        { { 0x91, 36, 100 }, { { 0x91, 36, 100 } } },
        { { 0x81, 36, 0 }, { { 0x81, 36, 0 } } },
        { { 0xA0, 36, 20 }, { { 0xA0, 36, 20 } } },
        { { 0xB0, 7, 127 }, { { 0xB0, 7, 127 } } },
        { { 0xC0, 5 }, { { 0xC0, 5 } } },
        { { 0xD1, 64 }, { { 0xD1, 64 } } },
        { { 0xE0, 0, 64 }, { { 0xE0, 0, 64 } } },
        { { 0xF8 }, { { 0xF8 } } },
        { { 0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7 },
            { { 0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7 } } },
    };
    return table;
}

} // namespace MidiRemapperCases
