#pragma once

#include "control/ControlCommand.h"
#include "control/ControlSource.h"

// One control bound to one command (a command may have several controls, a control one
// command). A value type.
struct ControlBinding {
    ControlSource source;
    ControlCommand command = ControlCommand::NONE;

    bool operator==(const ControlBinding& other) const
    {
        return source == other.source && command == other.command;
    }
};
