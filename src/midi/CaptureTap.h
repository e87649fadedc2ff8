#pragma once

#include "midi/MidiClock.h"
#include "midi/MidiEvent.h"
#include "midi/MidiRing.h"
#include "midi/SpscRing.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// What the output stage sent, kept for the GUI's record of the run: every channel message and
// system exclusive message the port took, at the MIDI side's time (the frame on JACK), in rings
// allocated once. Clock, the other real-time and the system common messages are left out, and so
// is what is marked not recordable (MidiEvent::recordable()). It never blocks the MIDI side: when
// a ring is full the message is missing from the record (counted), never from the output.
// Short messages go as fixed records through a ring whose pushes mostly touch nothing the GUI
// writes; system exclusive goes through a ring of bytes, in order with them.
// Threads (midi/Threads.h): [CYCLE] keep() and cut(); [GUI] next(); [ANY] dropped().
class CaptureTap {
public:
    // Sixty-five thousand short messages: a minute of the densest playing while the GUI is held
    // up; and a burst of system exclusive.
    static constexpr std::size_t SHORT_MESSAGES = 1 << 16;
    static constexpr std::size_t LONG_BYTES = 1 << 18;

    // A message as the GUI takes it.
    struct Message {
        std::uint64_t time;
        const unsigned char* bytes;
        std::size_t size;
    };

    explicit CaptureTap(const MidiClock& clock);

    // [CYCLE] A message the port took, at the clock's now(). Allocates nothing.
    void keep(const MidiEvent& event);
    // [CYCLE] The output goes quiet for a while (its port is switched or gone): whatever it
    // sounded is over. An empty message.
    void cut();
    // Whether keep() keeps a message that starts with this status byte.
    static bool keeps(unsigned char status);

    // [GUI] The oldest message kept and not yet taken, its bytes valid until the next call; false
    // when there is none.
    bool next(Message& message);
    // [ANY] Messages left out of the record because a ring was full.
    std::size_t dropped() const { return _dropped.load(std::memory_order_relaxed); }
    // Units of the times in a second.
    double rate() const { return _clock.rate(); }

private:
    // A short message in place, or where a long one stands in the order.
    struct Entry {
        std::uint64_t time;
        // Bytes in place (0 for a cut), or LONG.
        std::uint8_t size;
        std::uint8_t bytes[3];
        // LONG: the number of the long message, which the byte ring carries as its time.
        std::uint32_t serial;
    };
    static constexpr std::uint8_t LONG = 0xFF;

    void push(const Entry& entry);

    const MidiClock& _clock;
    std::unique_ptr<SpscRing<Entry, SHORT_MESSAGES>> _short;
    MidiRing _long;
    // [CYCLE] Long messages pushed so far.
    std::uint32_t _longPushed;
    // [GUI] The entry being handed out, and its bytes.
    Entry _taken;
    // A line of its own: the MIDI side counts while the GUI reads.
    alignas(64) std::atomic<std::size_t> _dropped;
};
