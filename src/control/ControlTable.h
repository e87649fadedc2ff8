#pragma once

#include "control/ControlBinding.h"
#include "control/ControlCommand.h"
#include "control/ControlSource.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <vector>

// The bindings as the control stage looks them up, one entry per type, channel and number:
// built whole on the GUI thread, handed over in one atomic step and never changed after. A note
// of the pads' own (channel 1, a pad's input note) is never a control: a binding of one is left
// out while the pads play from it.
struct ControlTable {
    static constexpr unsigned int CHANNELS = 16;
    static constexpr unsigned int NUMBERS = 128;

    // padNotes: the input notes of the pads, on the pads' channel (1).
    static ControlTable* of(
        const std::vector<ControlBinding>& bindings, const std::bitset<NUMBERS>& padNotes);

    ControlCommand command(
        ControlSource::Type type, unsigned int channel, unsigned int number) const
    {
        return commands[(type * CHANNELS + channel) * NUMBERS + number];
    }
    bool padNote(unsigned int channel, unsigned int number) const
    {
        return channel == 0 && padNotes[number];
    }

    std::array<ControlCommand, ControlSource::TYPES * CHANNELS * NUMBERS> commands {};
    std::bitset<NUMBERS> padNotes;
    // The bindings in effect.
    std::size_t size = 0;
};
