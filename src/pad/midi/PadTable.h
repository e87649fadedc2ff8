#pragma once

#include "pad/midi/PadData.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

// The sixteen pads as the MIDI side plays them: built whole on the GUI thread, handed over in one
// atomic step and never changed after; the table it replaces goes back to the GUI to be freed.
// With them, which pad each incoming note on the pads' channel plays, from the pads' input notes.
struct PadTable {
    // The pads, and the pad of each note (-1 for none): of two pads on one note, the lower id.
    static PadTable* of(std::vector<PadData> pads);
    // The input notes the pads play from (0 to 127).
    std::bitset<128> notes() const;
    static std::bitset<128> notesOf(const std::vector<PadData>& pads);

    std::vector<PadData> pads;
    std::array<std::int8_t, 128> padOfNote {};
};
