#pragma once

class PadEvent;

// Told of every pad hit and release. Called with the MIDI lock held: on the MIDI input thread
// for controller pads, on the GUI thread for keyboard pads. Must not keep the event.
class PadEventListener {
public:
    virtual ~PadEventListener() = default;
    virtual void handlePadEvent(PadEvent& event) = 0;
};
