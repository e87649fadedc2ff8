#include "pad/midi/PadTable.h"

#include <utility>

PadTable* PadTable::of(std::vector<PadData> pads)
{
    auto* table = new PadTable { std::move(pads), {} };
    table->padOfNote.fill(-1);
    for (std::size_t i = table->pads.size(); i-- > 0;) {
        const int note = table->pads[i].inputNote();
        if (note >= 0 && note < 128)
            table->padOfNote[static_cast<std::size_t>(note)] = static_cast<std::int8_t>(i);
    }
    return table;
}

std::bitset<128> PadTable::notes() const
{
    std::bitset<128> notes;
    for (std::size_t note = 0; note < padOfNote.size(); ++note)
        notes[note] = padOfNote[note] >= 0;
    return notes;
}
