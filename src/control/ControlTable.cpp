#include "control/ControlTable.h"

ControlTable* ControlTable::of(
    const std::vector<ControlBinding>& bindings, const std::bitset<NUMBERS>& padNotes)
{
    auto* table = new ControlTable;
    table->padNotes = padNotes;
    for (const ControlBinding& binding : bindings) {
        const ControlSource& s = binding.source;
        if (s.type >= ControlSource::TYPES || s.channel >= CHANNELS || s.number >= NUMBERS)
            continue;
        if (s.type == ControlSource::NOTE && table->padNote(s.channel, s.number))
            continue;
        ControlCommand& entry
            = table->commands[(s.type * CHANNELS + s.channel) * NUMBERS + s.number];
        if (entry == ControlCommand::NONE)
            ++table->size;
        entry = binding.command;
    }
    return table;
}
