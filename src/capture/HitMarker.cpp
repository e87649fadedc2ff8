#include "capture/HitMarker.h"

#include "capture/CaptureRecord.h"
#include "pad/midi/PadEvent.h"

HitMarker::HitMarker(CaptureRecord& record)
    : _record(record)
{
}

void HitMarker::handlePadEvent(PadEvent& event)
{
    // Time 0: no hit of the MIDI side's, but the display set right after it fell behind.
    if (event.midiEvent().isNoteOn() && event.played() && event.time() != 0)
        _record.mark(event.time(), event.padData().chord().label());
}
