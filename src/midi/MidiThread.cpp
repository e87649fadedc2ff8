#include "midi/MidiThread.h"

#include "midi/RealtimePriority.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {

// A burst of system exclusive, or a few thousand hits, while the thread is held up.
constexpr std::size_t INPUT_BYTES = 1 << 20;

} // namespace

MidiThread::MidiThread()
    : _input(INPUT_BYTES)
    , _eventFd(eventfd(0, EFD_CLOEXEC))
    , _timerFd(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK))
    , _timerAt(UINT64_MAX)
    , _cycle(nullptr)
    , _message(nullptr)
    , _end(nullptr)
    , _user(nullptr)
    , _running(false)
    , _stopping(false)
    , _inCycle(false)
    , _priorityRefused(false)
    , _dropped(0)
    , _posted(0)
    , _handled(0)
{
}

MidiThread::~MidiThread()
{
    stop();
    if (_eventFd >= 0)
        ::close(_eventFd);
    if (_timerFd >= 0)
        ::close(_timerFd);
}

bool MidiThread::start(Cycle cycle, Message message, void* user, Cycle end)
{
    if (running())
        return true;
    if (_eventFd < 0)
        return false;
    _cycle = cycle;
    _message = message;
    _end = end;
    _timerAt = UINT64_MAX;
    _user = user;
    _stopping = false;
    _running.store(true, std::memory_order_release);
    _thread = std::thread([this] { run(); });
    return true;
}

void MidiThread::stop()
{
    if (!_thread.joinable())
        return;
    _stopping = true;
    signal();
    _thread.join();
    _running.store(false, std::memory_order_release);
}

bool MidiThread::post(double delta, const unsigned char* bytes, std::size_t size)
{
    // The time since the message before, in microseconds: nothing reads it back exactly.
    const double micros = delta * 1e6;
    // Clamped before the cast, which is undefined for a value out of range: 0.5 s gives 500000, a
    // negative delta 0, and anything from about 4295 s the maximum.
    const std::uint32_t time = micros <= 0
        ? 0
        : (micros >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(micros));
    if (!running() || !_input.push(time, bytes, size)) {
        _dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    _posted.fetch_add(1, std::memory_order_release);
    signal();
    return true;
}

void MidiThread::wake()
{
    if (running())
        signal();
}

void MidiThread::wakeAt(std::uint64_t microseconds)
{
    if (_timerFd < 0 || microseconds == _timerAt)
        return;
    _timerAt = microseconds;
    itimerspec when {};
    // Zero disarms; a time already past fires at once.
    if (microseconds != UINT64_MAX) {
        const std::uint64_t at = microseconds == 0 ? 1 : microseconds;
        when.it_value.tv_sec = static_cast<time_t>(at / 1000000);
        when.it_value.tv_nsec = static_cast<long>(at % 1000000) * 1000;
    }
    timerfd_settime(_timerFd, TFD_TIMER_ABSTIME, &when, nullptr);
}

bool MidiThread::waitIdle(int milliseconds)
{
    const std::uint64_t target = _posted.load(std::memory_order_acquire);
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (running() && _handled.load(std::memory_order_acquire) < target) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void MidiThread::signal()
{
    const std::uint64_t one = 1;
    // Only fails when the counter would overflow, and then the thread is awake anyway.
    [[maybe_unused]] const ssize_t written = ::write(_eventFd, &one, sizeof one);
}

void MidiThread::run()
{
    if (!RealtimePriority::request())
        _priorityRefused.store(true, std::memory_order_relaxed);
    while (true) {
        pollfd fds[2] = { { _eventFd, POLLIN, 0 }, { _timerFd, POLLIN, 0 } };
        const int ready = ::poll(fds, _timerFd >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        std::uint64_t count = 0;
        if ((fds[0].revents & POLLIN) && ::read(_eventFd, &count, sizeof count) < 0
            && errno == EINTR)
            continue;
        if (_timerFd >= 0 && (fds[1].revents & POLLIN)) {
            // Non-blocking: a timer set again since it fired reads nothing, and that is fine.
            [[maybe_unused]] const ssize_t got = ::read(_timerFd, &count, sizeof count);
            // Fired: the next wakeAt() sets it again, even for the same time.
            _timerAt = UINT64_MAX;
        }
        // Sequentially consistent with a listener's removal: it sees the cycle or the cycle
        // sees it gone.
        _inCycle.store(true, std::memory_order_seq_cst);
        if (_stopping.load(std::memory_order_seq_cst)) {
            _inCycle.store(false, std::memory_order_seq_cst);
            break;
        }
        _cycle(_user);
        MidiRing::Message message;
        while (!_stopping.load(std::memory_order_relaxed) && _input.front(message)) {
            _message(_user, message.time / 1e6, message.bytes, message.size);
            _input.pop();
            _handled.fetch_add(1, std::memory_order_release);
        }
        if (_end != nullptr && !_stopping.load(std::memory_order_relaxed))
            _end(_user);
        _inCycle.store(false, std::memory_order_seq_cst);
    }
}
