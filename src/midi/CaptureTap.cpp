#include "midi/CaptureTap.h"

CaptureTap::CaptureTap(const MidiClock& clock, std::size_t bytes)
    : _clock(clock)
    , _ring(bytes)
    , _dropped(0)
{
}

bool CaptureTap::keeps(unsigned char status)
{
    // Channel messages, and system exclusive (F0); not F1 to FF.
    return status >= 0x80 && status <= 0xF0;
}

void CaptureTap::cut()
{
    if (!_ring.push(_clock.now(), nullptr, 0))
        _dropped.fetch_add(1, std::memory_order_relaxed);
}

void CaptureTap::keep(const MidiEvent& event)
{
    const std::vector<unsigned char>& bytes = event.message();
    if (bytes.empty() || !event.recordable() || !keeps(bytes[0]))
        return;
    if (!_ring.push(_clock.now(), bytes.data(), bytes.size()))
        _dropped.fetch_add(1, std::memory_order_relaxed);
}
