#pragma once

// Told after the pad statistics changed; reads what it needs from them. [GUI]: after the MIDI
// side counted (when the GUI thread drains the pad events) or after a reset.
class PadStatsListener {
public:
    virtual ~PadStatsListener() = default;
    virtual void handleChange() = 0;
};
