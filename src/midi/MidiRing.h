#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// A first-in first-out queue of whole MIDI messages, each with a 32-bit time, in one buffer
// allocated at construction: nothing allocates, locks or waits after that.
// Threads: one producer calls push(), one consumer calls front(), pop() and empty(); the two may
// be different threads (lock-free, acquire/release) or the same one. size() from either.
class MidiRing {
public:
    struct Message {
        std::uint32_t time;
        const unsigned char* bytes;
        std::size_t size;
    };

    // Messages longer than this are refused.
    static constexpr std::size_t MAX_MESSAGE = 1 << 16;

    // capacity in bytes, rounded up to a power of two; each message costs 8 bytes more than its
    // own size. The buffer is written once here, so its pages are the process's from the start.
    explicit MidiRing(std::size_t capacity);

    // Producer: false, and nothing stored, when the message does not fit now.
    bool push(std::uint32_t time, const unsigned char* bytes, std::size_t size);
    // Consumer: the oldest message, copied into the consumer's own scratch, valid until the next
    // front(); false when empty.
    bool front(Message& message);
    // Consumer: forgets the oldest message (the one front() returned).
    void pop();
    bool empty() const;
    // Messages queued now (exact on either side's own thread, a snapshot from the other).
    std::size_t size() const;

private:
    void copyIn(std::size_t at, const void* from, std::size_t n);
    void copyOut(std::size_t at, void* to, std::size_t n) const;

    std::vector<unsigned char> _buffer;
    std::size_t _mask;
    std::vector<unsigned char> _scratch;
    std::size_t _frontSize;
    // Bytes written and read so far; the difference is what the ring holds.
    std::atomic<std::size_t> _head;
    std::atomic<std::size_t> _tail;
    std::atomic<std::size_t> _pushed;
    std::atomic<std::size_t> _popped;
};
