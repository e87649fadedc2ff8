/*
 * Pushes a command without waiting; only queued ones count as pushed.
 */
#include "pad/midi/MidiCommandQueue.h"

bool MidiCommandQueue::push(const MidiCommand& command)
{
    if (!_ring.push(command)) {
        _dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    ++_pushed;
    return true;
}
