/*
 * A binary min-heap in a fixed array, ordered by time and then by push order. Callers reserve room
 * first and each push spends one reserved slot, so a push after a successful reserve() finds
 * space.
 */
#include "midi/NoteQueue.h"

#include <cassert>
#include <utility>

bool NoteQueue::reserve(std::size_t count)
{
    if (_size + _reserved + count > CAPACITY)
        return false;
    _reserved += count;
    return true;
}

void NoteQueue::unreserve(std::size_t count)
{
    assert(count <= _reserved);
    _reserved -= count;
}

void NoteQueue::push(const Entry& entry)
{
    assert(_reserved > 0 && _size < CAPACITY);
    --_reserved;
    _heap[_size] = entry;
    _heap[_size].order = _order++;
    siftUp(_size++);
}

NoteQueue::Entry NoteQueue::pop()
{
    assert(_size > 0);
    const Entry first = _heap[0];
    // The last leaf fills the root; a lone entry is copied onto itself and siftDown() stops at
    // once.
    _heap[0] = _heap[--_size];
    siftDown(0);
    return first;
}

void NoteQueue::clear()
{
    _size = 0;
    // Outstanding reservations go too: reserve again before the next push.
    _reserved = 0;
}

bool NoteQueue::earlier(const Entry& a, const Entry& b)
{
    if (a.time != b.time)
        return a.time < b.time;
    // Wrapping: live entries are far fewer than 2^31 apart.
    return static_cast<std::int32_t>(a.order - b.order) < 0;
}

void NoteQueue::siftUp(std::size_t at)
{
    while (at > 0) {
        const std::size_t parent = (at - 1) / 2;
        if (!earlier(_heap[at], _heap[parent]))
            return;
        std::swap(_heap[at], _heap[parent]);
        at = parent;
    }
}

void NoteQueue::siftDown(std::size_t at)
{
    for (;;) {
        std::size_t first = at;
        for (std::size_t child = 2 * at + 1; child <= 2 * at + 2 && child < _size; ++child)
            if (earlier(_heap[child], _heap[first]))
                first = child;
        if (first == at)
            return;
        std::swap(_heap[at], _heap[first]);
        at = first;
    }
}

void NoteQueue::heapify()
{
    // Starts at the last parent, since leaves are already heaps: with 5 entries, index 1, then 0.
    for (std::size_t i = _size / 2; i-- > 0;)
        siftDown(i);
}
