/*
 * Lays the bindings out as a flat array, so that a lookup in the cycle is one index and no search.
 * The caller owns the new table.
 */
#include "control/ControlTable.h"

ControlTable* ControlTable::of(
    const std::vector<ControlBinding>& bindings, const std::bitset<NUMBERS>& padNotes)
{
    auto* table = new ControlTable;
    table->padNotes = padNotes;
    const auto entry = [table](const ControlSource& s) -> ControlCommand& {
        // A note (type 1) on channel 9, number 40, lands at (1 * 16 + 9) * 128 + 40 = 3240.
        return table->commands[(s.type * CHANNELS + s.channel) * NUMBERS + s.number];
    };
    // pad-set-select takes every program change of its channel; a program bound to another
    // command keeps it.
    for (const ControlBinding& binding : bindings) {
        const ControlSource& s = binding.source;
        if (!binding.wholeChannel() || s.channel >= CHANNELS)
            continue;
        for (unsigned int number = 0; number < NUMBERS; ++number)
            entry({ s.type, s.channel, static_cast<std::uint8_t>(number) }) = binding.command;
        ++table->size;
    }
    // Runs after the whole-channel bindings, so that a program bound by itself overwrites the
    // entry they filled.
    for (const ControlBinding& binding : bindings) {
        const ControlSource& s = binding.source;
        if (binding.wholeChannel() || s.type >= ControlSource::TYPES || s.channel >= CHANNELS
            || s.number >= NUMBERS)
            continue;
        if (s.type == ControlSource::NOTE && table->padNote(s.channel, s.number))
            continue;
        entry(s) = binding.command;
        ++table->size;
    }
    return table;
}
