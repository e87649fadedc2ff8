/*
 * Lays each message out as a 4-byte time, a 4-byte length and its bytes, one after another in a
 * buffer that wraps round. push() writes at _head and publishes by moving it; front() copies the
 * message at _tail into _scratch, and pop() moves _tail past it, which gives the space back. Both
 * positions run on past the buffer's end and are masked only in copyIn() and copyOut(), so full
 * and empty stay distinct.
 */
#include "midi/MidiRing.h"

#include <cstring>

namespace {

constexpr std::size_t HEADER = 8;

std::size_t powerOfTwo(std::size_t n)
{
    std::size_t p = 64;
    while (p < n)
        p <<= 1;
    return p;
}

} // namespace

MidiRing::MidiRing(std::size_t capacity)
    : _buffer(powerOfTwo(capacity))
    , _mask(_buffer.size() - 1)
    , _scratch(_buffer.size() < MAX_MESSAGE ? _buffer.size() : MAX_MESSAGE)
    , _frontSize(0)
    , _head(0)
    , _tail(0)
    , _pushed(0)
    , _popped(0)
{
}

bool MidiRing::push(std::uint32_t time, const unsigned char* bytes, std::size_t size)
{
    const std::size_t head = _head.load(std::memory_order_relaxed);
    const std::size_t tail = _tail.load(std::memory_order_acquire);
    const std::size_t need = HEADER + size;
    // The limit on size keeps front()'s copy within _scratch, and refuses a size so large that
    // need wrapped. With 40 of 64 bytes in use, a 20-byte message needs 28 against 24 free and is
    // refused.
    if (size > _scratch.size() || need > _buffer.size() - (head - tail))
        return false;
    const std::uint32_t length = static_cast<std::uint32_t>(size);
    copyIn(head, &time, 4);
    copyIn(head + 4, &length, 4);
    copyIn(head + HEADER, bytes, size);
    // Stored after the copies: a consumer that sees the new _head also sees the bytes behind it.
    _head.store(head + need, std::memory_order_release);
    _pushed.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool MidiRing::front(Message& message)
{
    const std::size_t tail = _tail.load(std::memory_order_relaxed);
    const std::size_t head = _head.load(std::memory_order_acquire);
    if (head == tail)
        return false;
    std::uint32_t length = 0;
    copyOut(tail, &message.time, 4);
    copyOut(tail + 4, &length, 4);
    copyOut(tail + HEADER, _scratch.data(), length);
    _frontSize = HEADER + length;
    message.bytes = _scratch.data();
    message.size = length;
    return true;
}

void MidiRing::pop()
{
    const std::size_t tail = _tail.load(std::memory_order_relaxed);
    if (tail == _head.load(std::memory_order_acquire))
        return;
    // No front() since the last pop(): the length is read from the header before _tail moves, as
    // the producer may overwrite it afterwards.
    if (_frontSize == 0) {
        std::uint32_t length = 0;
        copyOut(tail + 4, &length, 4);
        _frontSize = HEADER + length;
    }
    _tail.store(tail + _frontSize, std::memory_order_release);
    _frontSize = 0;
    _popped.fetch_add(1, std::memory_order_relaxed);
}

bool MidiRing::empty() const
{
    return _head.load(std::memory_order_acquire) == _tail.load(std::memory_order_acquire);
}

std::size_t MidiRing::size() const
{
    return _pushed.load(std::memory_order_acquire) - _popped.load(std::memory_order_acquire);
}

void MidiRing::copyIn(std::size_t at, const void* from, std::size_t n)
{
    const unsigned char* src = static_cast<const unsigned char*>(from);
    const std::size_t start = at & _mask;
    // The part up to the buffer's end; the rest goes to its start. In 64 bytes, 8 bytes at 60
    // split into 4 and 4.
    const std::size_t first = n < _buffer.size() - start ? n : _buffer.size() - start;
    std::memcpy(_buffer.data() + start, src, first);
    std::memcpy(_buffer.data(), src + first, n - first);
}

void MidiRing::copyOut(std::size_t at, void* to, std::size_t n) const
{
    unsigned char* dst = static_cast<unsigned char*>(to);
    const std::size_t start = at & _mask;
    const std::size_t first = n < _buffer.size() - start ? n : _buffer.size() - start;
    std::memcpy(dst, _buffer.data() + start, first);
    std::memcpy(dst + first, _buffer.data(), n - first);
}
