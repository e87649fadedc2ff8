#pragma once

class MidiEvent;
class PadData;

// Counts what the pads play, on the MIDI side: the one count of hits that loses nothing (the
// display's pad events may be dropped when the GUI falls behind). The remapper calls it for every
// hit and release before the chord's notes go out.
class HitCounter {
public:
    virtual ~HitCounter() = default;
    // [CYCLE] True when the event changed the counts. playMode: as the hit was played (the
    // keyboard's mode at the key press, the key state's for the controller).
    virtual bool countHit(const PadData& pad, const MidiEvent& event, bool playMode) = 0;
    // [CYCLE] Forgets every count.
    virtual void clearCounts() = 0;
    // [GUI] After the MIDI side changed the counts: tells whoever shows them.
    virtual void countsChanged() = 0;
};
