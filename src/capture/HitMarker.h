#pragma once

#include "pad/midi/PadEventListener.h"

class CaptureRecord;

// Marks each pad hit in the record with the label its pad shows as the GUI hears of the hit, at
// the MIDI side's time of the hit (the pad event's). An empty pad plays no chord and is not
// marked, nor a pad the display shows held again after it fell behind (it has no time of the
// MIDI side's). [GUI] only, as a listener of the remapper's pad events.
class HitMarker : public PadEventListener {
public:
    explicit HitMarker(CaptureRecord& record);

    void handlePadEvent(PadEvent& event) override;

private:
    CaptureRecord& _record;
};
