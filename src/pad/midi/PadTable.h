#pragma once

#include "pad/midi/PadData.h"

#include <vector>

// The sixteen pads as the MIDI side plays them: built whole on the GUI thread, handed over in one
// atomic step and never changed after; the table it replaces goes back to the GUI to be freed.
struct PadTable {
    std::vector<PadData> pads;
};
