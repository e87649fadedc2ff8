#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

// A first-in first-out queue of fixed-size records between two threads, in storage of its own:
// nothing allocates, locks or waits. The hand-over shape of every record that crosses from the GUI
// to the MIDI side or back (commands, pad events, pad tables to free).
// Threads: one producer calls push() and pushedSize(), one consumer calls pop(); each may be any
// thread, one at a time (a thread joined or handed over by another ring counts as one). size() and
// empty() from either side.
template <typename T, std::size_t N> class SpscRing {
    static_assert(N >= 2 && (N & (N - 1)) == 0, "a power of two");
    static_assert(std::is_trivially_copyable_v<T>, "records are copied in and out");

public:
    static constexpr std::size_t CAPACITY = N;

    // Producer: false, and nothing stored, when full.
    bool push(const T& record)
    {
        std::size_t size = 0;
        return push(record, size);
    }
    // The same, and how many records the ring held after it, as far as the producer knows.
    bool push(const T& record, std::size_t& size)
    {
        const std::size_t head = _head.load(std::memory_order_relaxed);
        // The consumer's position as last seen: read again only when the ring looks full, so
        // that most pushes touch no line the consumer writes.
        size = head - _tailSeen;
        if (size == N) {
            _tailSeen = _tail.load(std::memory_order_acquire);
            size = head - _tailSeen;
            if (size == N)
                return false;
        }
        _records[head & (N - 1)] = record;
        _head.store(head + 1, std::memory_order_release);
        ++size;
        return true;
    }

    // Producer: asks for the cache line of the slot `ahead` records past the next push, for
    // writing, so that the push that gets there finds it in this core's cache: in a ring the
    // consumer drains long after, each line the producer comes to was the consumer's.
    void warm(std::size_t ahead)
    {
        const std::size_t head = _head.load(std::memory_order_relaxed);
        const T& slot = _records[(head + ahead) & (N - 1)];
#if defined(__x86_64__) || defined(__i386__)
        // A prefetch for writing even where the compiler's target has no PREFETCHW: older
        // processors take it as a no-op.
        asm volatile("prefetchw %0" : : "m"(slot));
#else
        __builtin_prefetch(&slot, 1);
#endif
    }

    // Consumer: the oldest record into record; false when empty.
    bool pop(T& record)
    {
        const std::size_t tail = _tail.load(std::memory_order_relaxed);
        if (_headSeen == tail) {
            _headSeen = _head.load(std::memory_order_acquire);
            if (_headSeen == tail)
                return false;
        }
        record = _records[tail & (N - 1)];
        _tail.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Producer: how many records the ring holds now, exactly; its view of the consumer is
    // brought up to date, so the estimates of the pushes that follow are close again.
    std::size_t pushedSize()
    {
        _tailSeen = _tail.load(std::memory_order_acquire);
        return _head.load(std::memory_order_relaxed) - _tailSeen;
    }

    std::size_t size() const
    {
        return _head.load(std::memory_order_acquire) - _tail.load(std::memory_order_acquire);
    }
    bool empty() const
    {
        return size() == 0;
    }

private:
    std::array<T, N> _records {};
    // Records pushed and popped so far; the difference is what the ring holds. Each side also
    // keeps the other's as it last read it.
    alignas(64) std::atomic<std::size_t> _head { 0 };
    std::size_t _tailSeen = 0;
    alignas(64) std::atomic<std::size_t> _tail { 0 };
    std::size_t _headSeen = 0;
};
