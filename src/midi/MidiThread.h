#pragma once

#include "midi/MidiRing.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

// The program's own MIDI thread, for a MIDI system whose input thread must not run the MIDI side
// itself (the ALSA sequencer: RtMidi's input thread only queues what arrives). It sleeps until
// woken (or until the time wakeAt() set comes), then runs a cycle: the cycle handler first (what
// the GUI queued), then every message queued so far, each to the message handler, then the end
// handler. It asks for real-time priority when it starts.
// Threads (midi/Threads.h): [GUI] start(), stop(), wake(), waitIdle(); [INPUT] post(), from one
// thread at a time (RtMidi's input thread, or a benchmark's feeder); [ALSA] both handlers, on the
// thread started here. Waking is an eventfd that lives as long as this object, so that a late
// post() never writes to a closed or reused descriptor: no lock, no condition variable, nothing
// allocated after start().
class MidiThread {
public:
    using Cycle = void (*)(void* user);
    using Message
        = void (*)(void* user, double delta, const unsigned char* bytes, std::size_t size);

    MidiThread();
    // Stops the thread and closes the eventfd.
    ~MidiThread();

    // [GUI] False when the thread or its eventfd could not be made.
    bool start(Cycle cycle, Message message, void* user, Cycle end = nullptr);
    // [GUI] After it returns no handler runs any more; what is still queued is dropped. It may
    // start again.
    void stop();
    bool running() const { return _running.load(std::memory_order_acquire); }
    // [ANY] A cycle is under way now.
    bool inCycle() const { return _inCycle.load(std::memory_order_seq_cst); }

    // [INPUT] Queues one message and wakes the thread. False, the message dropped and counted,
    // when the queue is full or the thread does not run.
    bool post(double delta, const unsigned char* bytes, std::size_t size);
    // [GUI] Wakes the thread for a cycle (the GUI has queued something).
    void wake();
    // [ALSA] A cycle at this time of the monotonic clock (steady_clock's microseconds), unless a
    // wake comes first; UINT64_MAX: none. The latest call counts.
    void wakeAt(std::uint64_t microseconds);
    // [GUI] Waits, at most milliseconds, until every message posted before the call has been
    // handled; false when the time ran out.
    bool waitIdle(int milliseconds);

    bool priorityRefused() const { return _priorityRefused.load(std::memory_order_relaxed); }
    std::size_t dropped() const { return _dropped.load(std::memory_order_relaxed); }
    // [ANY] The same count, for a reader that watches it.
    const std::atomic<std::size_t>& drops() const { return _dropped; }

private:
    void run();
    void signal();

    MidiRing _input;
    int _eventFd;
    int _timerFd;
    // [ALSA] The time the timer is set for, UINT64_MAX for none.
    std::uint64_t _timerAt;
    Cycle _cycle;
    Message _message;
    Cycle _end;
    void* _user;
    std::thread _thread;
    std::atomic<bool> _running;
    std::atomic<bool> _stopping;
    std::atomic<bool> _inCycle;
    std::atomic<bool> _priorityRefused;
    std::atomic<std::size_t> _dropped;
    std::atomic<std::uint64_t> _posted;
    std::atomic<std::uint64_t> _handled;
};
