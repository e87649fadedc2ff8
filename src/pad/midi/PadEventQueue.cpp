#include "pad/midi/PadEventQueue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

PadEventQueue::PadEventQueue()
    : _dropped(0)
    , _hurried(false)
    , _eventFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

PadEventQueue::~PadEventQueue()
{
    if (_eventFd >= 0)
        ::close(_eventFd);
}

bool PadEventQueue::push(const PadNotice& notice)
{
    std::size_t waiting = 0;
    if (!_ring.push(notice, waiting)) {
        _dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    // The producer's count is an upper bound (it sees the GUI's progress late): only then is the
    // exact one read, and the GUI woken once per pile-up.
    if (waiting >= HURRY && _ring.pushedSize() >= HURRY && _eventFd >= 0
        && !_hurried.exchange(true, std::memory_order_acq_rel)) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(_eventFd, &one, sizeof one);
    }
    return true;
}

void PadEventQueue::draining()
{
    if (_eventFd >= 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(_eventFd, &count, sizeof count);
    }
    _hurried.store(false, std::memory_order_release);
}
