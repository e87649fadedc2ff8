#include "capture/HitMarker.h"

#include "capture/CaptureRecord.h"
#include "pad/midi/PadEvent.h"

HitMarker::HitMarker(CaptureRecord& record)
    : _record(record)
{
}

void HitMarker::handlePadEvent(PadEvent& event)
{
    if (event.midiEvent().isNoteOn() && event.played())
        _record.mark(event.time(), event.padData().chord().label());
}
