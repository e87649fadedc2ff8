#pragma once

#include "control/ControlCommand.h"
#include "control/ControlSource.h"
#include "midi/WakingRing.h"

#include <cstdint>

// What the control stage tells the GUI: a command for the GUI to run, one the MIDI side ran, a
// control learned or picked, a note for the pads to learn, or the suggested chord's news. A
// record copied through a ring, never shared.
struct ControlNotice {
    enum Kind : std::uint8_t {
        // The GUI runs the command (with the value: a program, for pad-set-select).
        RUN,
        // The MIDI side ran it in its cycle (with the value: a tempo).
        DONE,
        // The source moved while learning: bind it to the command being learned.
        LEARNED,
        // A bound control moved while a command was being picked: its command is the one.
        PICKED,
        // A note-on on the pads' channel while the pads are being learned: the note, as number.
        PAD_NOTE,
        // The suggested chord's control was pressed with nothing to suggest.
        NO_SUGGESTION,
        // It was pressed after a hit the GUI has not chosen for yet: choose now.
        ASK_SUGGESTION,
    };
    Kind kind = RUN;
    ControlCommand command = ControlCommand::NONE;
    ControlSource source;
    std::uint16_t value = 0;
};

// The ring of control notices to the GUI: each wakes the GUI (an eventfd), which drains at once.
// Threads (midi/Threads.h): [CYCLE] push(); [GUI] pop(), draining(), eventFd().
class ControlNoticeQueue : public WakingRing<ControlNotice, 256> {
public:
    // [CYCLE] False, and the notice counted as dropped, when the ring is full.
    bool push(const ControlNotice& notice) { return WakingRing::push(notice, 1); }
};
