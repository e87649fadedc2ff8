#pragma once

#include "midi/SpscRing.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

// A ring of records from the MIDI side to the GUI that can wake the GUI: past a number of
// waiting records (given per push) the MIDI side signals an eventfd once, for the GUI to drain
// before its next frame. A full ring drops the record and counts it. Nothing on the MIDI side's
// way allocates, locks or waits (a write to an eventfd never blocks).
// Threads (midi/Threads.h): [CYCLE] push(); [GUI] pop(), draining(), eventFd(); [ANY]
// dropped().
template <typename T, std::size_t N> class WakingRing {
public:
    static constexpr std::size_t CAPACITY = N;

    WakingRing()
        : _eventFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
    }
    ~WakingRing()
    {
        if (_eventFd >= 0)
            ::close(_eventFd);
    }
    WakingRing(const WakingRing&) = delete;
    WakingRing& operator=(const WakingRing&) = delete;

    // [CYCLE] False, and the record counted as dropped, when the ring is full. With hurry or
    // more records waiting, the GUI is woken (once until it drains).
    bool push(const T& record, std::size_t hurry)
    {
        std::size_t waiting = 0;
        if (!_ring.push(record, waiting)) {
            _dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        // The producer's count is an upper bound (it sees the GUI's progress late): only then is
        // the exact one read.
        if (waiting >= hurry && _ring.pushedSize() >= hurry && _eventFd >= 0
            && !_hurried.exchange(true, std::memory_order_acq_rel)) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(_eventFd, &one, sizeof one);
        }
        return true;
    }
    // [GUI]
    bool pop(T& record) { return _ring.pop(record); }
    // [GUI] Before draining: clears the eventfd, and the next pile-up may signal it again.
    void draining()
    {
        if (_eventFd >= 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(_eventFd, &count, sizeof count);
        }
        _hurried.store(false, std::memory_order_release);
    }
    // [GUI] Readable once the MIDI side woke the GUI; -1 when no eventfd could be made.
    int eventFd() const { return _eventFd; }
    // [ANY] Records waiting now.
    std::size_t size() const { return _ring.size(); }
    bool empty() const { return _ring.empty(); }
    // [ANY] Records dropped so far because the GUI fell behind.
    std::size_t dropped() const { return _dropped.load(std::memory_order_relaxed); }

private:
    SpscRing<T, N> _ring;
    // A line of its own: the MIDI side counts while the GUI reads.
    alignas(64) std::atomic<std::size_t> _dropped { 0 };
    // Signalled since the GUI last drained.
    std::atomic<bool> _hurried { false };
    int _eventFd;
};
