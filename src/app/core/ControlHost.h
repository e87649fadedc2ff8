#pragma once

#include "control/ControlCommand.h"

#include <string>

// What the program around the controls does for them: runs the commands the controls bring,
// shows where learning stands, and (with a window) learns the pads and chooses the suggested
// chord. The window is one; the program without a screen another. [GUI] throughout.
class ControlHost {
public:
    virtual ~ControlHost() = default;
    // A command a control ran; done: the MIDI side ran it already in its cycle (what is left is
    // its line and its display); value: the program of pad-set-select, the CC value of tempo.
    virtual void runCommand(ControlCommand command, unsigned int value, bool done) = 0;
    // Where learning a control stands, in the status line's learn field; empty when it ends.
    virtual void learnStatus(const std::string& text) = 0;
    // A message of the status line's, for a moment.
    virtual void statusMessage(const std::string& text) = 0;
    // Learning a control starts or is cancelled: learning the pads stops.
    virtual void learningChanged() { }
    // A note-on on the pads' channel while the pads are learned.
    virtual void padNote(unsigned int note) { (void)note; }
    // The suggested chord's control came after a hit the GUI has not chosen for yet.
    virtual void suggestionAsked() { }
};
