/*
 * Asks the suggestor for the strongest pad after the latest hit and passes the pair of hit number
 * and pad to the remapper's controls.
 */
#include "app/SuggestedChord.h"

#include "pad/midi/MidiRemapper.h"
#include "stat/gfx/ChordSuggestor.h"

SuggestedChord::SuggestedChord(MidiRemapper& remapper)
    : _remapper(remapper)
    , _suggestor(nullptr)
    , _hit(~0ull)
    , _pad(-1)
{
}

int SuggestedChord::choose()
{
    const MidiRemapper::Hit& hit = _remapper.latestHit();
    if (_suggestor == nullptr || hit.number == 0 || hit.root >= 7)
        return -1;
    return _suggestor->strongestPad(hit.pad, hit.root);
}

void SuggestedChord::publish()
{
    const int pad = choose();
    const std::uint32_t hit = _remapper.latestHit().number;
    // _hit starts at ~0ull, which no 32-bit hit number equals, so the first call always publishes.
    if (hit == _hit && pad == _pad)
        return;
    _hit = hit;
    _pad = pad;
    _remapper.controls().suggestion(hit, pad);
}
