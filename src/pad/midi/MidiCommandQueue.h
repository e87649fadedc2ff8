#pragma once

#include "midi/SpscRing.h"
#include "pad/midi/MidiCommand.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// The ring of commands from the GUI to the MIDI side, and how far the MIDI side has got with
// them. A push never waits: a full ring (the MIDI side is held up) drops the command and counts
// it. What must not be lost travels apart from it (keyboard releases, see PadStage).
// Threads (midi/Threads.h): [GUI] push(), pushed(), dropped(), handled(); [CYCLE] pop(), done().
class MidiCommandQueue {
public:
    static constexpr std::size_t CAPACITY = 1024;

    // [GUI] False, and the command counted as dropped, when the ring is full.
    bool push(const MidiCommand& command);
    // [GUI] Commands pushed so far; the MIDI side has handled them all once handled() reaches it.
    std::uint64_t pushed() const { return _pushed; }
    std::size_t dropped() const { return _dropped.load(std::memory_order_relaxed); }
    // [ANY]
    std::uint64_t handled() const { return _handled.load(std::memory_order_acquire); }

    // [CYCLE] The oldest command; false when there is none.
    bool pop(MidiCommand& command) { return _ring.pop(command); }
    // [CYCLE] The command popped last has been run.
    void done() { _handled.fetch_add(1, std::memory_order_release); }

private:
    SpscRing<MidiCommand, CAPACITY> _ring;
    std::uint64_t _pushed = 0;
    std::atomic<std::size_t> _dropped { 0 };
    std::atomic<std::uint64_t> _handled { 0 };
};
