#pragma once

// Told after the pad statistics changed; reads what it needs from them. Called with the MIDI
// lock held, on the thread of the change: the pad-event path (MIDI input thread for controller
// pads, GUI thread for keyboard pads) or the GUI thread (reset).
class PadStatsListener {
public:
    virtual ~PadStatsListener() = default;
    virtual void handleChange() = 0;
};
