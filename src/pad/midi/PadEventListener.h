#pragma once

class PadEvent;

// Told of every pad hit and release. [GUI]: the remapper hands what the MIDI side played to its
// listeners when the GUI thread drains its ring (before each frame, and at once where the GUI
// thread runs the MIDI side itself). Must not keep the event.
class PadEventListener {
public:
    virtual ~PadEventListener() = default;
    virtual void handlePadEvent(PadEvent& event) = 0;
};
