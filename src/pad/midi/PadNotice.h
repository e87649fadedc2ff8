#pragma once

#include "pad/midi/PadEvent.h"

#include <cstdint>

// What the MIDI side tells the GUI of a pad it played (or of counts it changed): a record
// copied through a ring, never shared.
struct PadNotice {
    enum Kind : std::uint8_t { PAD, COUNTS };
    Kind kind = PAD;
    std::uint8_t pad = 0;
    // The message as the pad heard it: status, data bytes (-1 absent).
    std::uint8_t status = 0;
    std::int16_t data1 = -1;
    std::int16_t data2 = -1;
    std::uint8_t root = PadEvent::NO_ROOT;
    bool counted = false;
    // The MIDI side's time of the message (MidiClock::now()): the frame on JACK.
    std::uint64_t time = 0;
    // A hit's number, counted over every hit the pads played (0 for a release).
    std::uint32_t hit = 0;
};
