#pragma once

#include "control/ControlCommand.h"

#include <cstdint>

// What the control stage asks of the stages after it, in the cycle that brings the control: the
// chain of stages gives each to the stage that owns its state. [CYCLE] throughout.
class ControlActions {
public:
    virtual ~ControlActions() = default;
    // A command of the MIDI side's (ControlCommandInfo::midiSide), with the control's value;
    // false when nothing here runs it.
    virtual bool run(ControlCommand command, unsigned int value) = 0;
    // The number of the latest pad hit played, 0 before the first.
    virtual std::uint32_t latestHit() const = 0;
    // The suggested chord: pad sounds as held by the input until releaseSuggested().
    virtual void pressSuggested(unsigned int pad, unsigned int velocity) = 0;
    virtual void releaseSuggested() = 0;
};
