/*
 * Builds the note-to-pad lookup from the pads' input notes, passing over pads whose note lies
 * outside 0 to 127.
 */
#include "pad/midi/PadTable.h"

#include <utility>

PadTable* PadTable::of(std::vector<PadData> pads)
{
    auto* table = new PadTable { std::move(pads), {} };
    table->padOfNote.fill(-1);
    // Runs from the last pad down so that the lowest id writes last: with pads 2 and 5 both on
    // note 40, entry 40 ends as 2.
    for (std::size_t i = table->pads.size(); i-- > 0;) {
        const int note = table->pads[i].inputNote();
        if (note >= 0 && note < 128)
            table->padOfNote[static_cast<std::size_t>(note)] = static_cast<std::int8_t>(i);
    }
    return table;
}

std::bitset<128> PadTable::notes() const
{
    return notesOf(pads);
}

std::bitset<128> PadTable::notesOf(const std::vector<PadData>& pads)
{
    std::bitset<128> notes;
    for (const PadData& pad : pads)
        if (pad.inputNote() >= 0 && pad.inputNote() < 128)
            notes.set(static_cast<std::size_t>(pad.inputNote()));
    return notes;
}
