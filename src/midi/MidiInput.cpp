#include "midi/MidiInput.h"

MidiInput::MidiInput(const std::atomic<std::size_t>& drops, MidiInputListener& next)
    : _drops(drops)
    , _next(next)
    , _seen(drops.load(std::memory_order_acquire))
    , _lost(0)
{
}

void MidiInput::beginCycle()
{
    checkDrops();
    _next.beginCycle();
}

void MidiInput::handle(MidiEvent& event)
{
    // A message queued after a loss: what the lost ones held is let go before it plays.
    checkDrops();
    _next.handleInput(event);
}

void MidiInput::checkDrops()
{
    const std::size_t drops = _drops.load(std::memory_order_acquire);
    if (drops == _seen)
        return;
    _lost.fetch_add(drops - _seen, std::memory_order_relaxed);
    _seen = drops;
    _next.inputLost();
}
