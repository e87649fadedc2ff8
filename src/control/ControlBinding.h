#pragma once

#include "control/ControlCommand.h"
#include "control/ControlSource.h"

#include <string>

// One control bound to one command (a command may have several controls, a control one
// command). A value type.
struct ControlBinding {
    ControlSource source;
    ControlCommand command = ControlCommand::NONE;

    // pad-set-select is bound to every program change of its channel: the program picks the pad
    // set.
    bool wholeChannel() const
    {
        return command == ControlCommand::PAD_SET_SELECT && source.type == ControlSource::PROGRAM;
    }
    // Whether a message of the source's would be this binding's.
    bool covers(const ControlSource& other) const
    {
        return other == source
            || (wholeChannel() && other.type == source.type && other.channel == source.channel);
    }
    // The control as the console and the menu say it: "CC 20 on channel 1", "program changes on
    // channel 1".
    std::string sourceText() const
    {
        return wholeChannel() ? "program changes on channel " + std::to_string(source.channel + 1u)
                              : source.text();
    }

    bool operator==(const ControlBinding& other) const
    {
        return source == other.source && command == other.command;
    }
};
