#include "midi/CaptureTap.h"

#include <cstring>

CaptureTap::CaptureTap(const MidiClock& clock)
    : _clock(clock)
    , _short(std::make_unique<SpscRing<Entry, SHORT_MESSAGES>>())
    , _long(LONG_BYTES)
    , _longPushed(0)
    , _taken {}
    , _dropped(0)
{
}

namespace {

// Entries in a cache line.
constexpr std::size_t LINE_ENTRIES = 64 / 16;

} // namespace

bool CaptureTap::keeps(unsigned char status)
{
    // Channel messages, and system exclusive (F0); not F1 to FF.
    return status >= 0x80 && status <= 0xF0;
}

void CaptureTap::push(const Entry& entry)
{
    if (!_short->push(entry))
        _dropped.fetch_add(1, std::memory_order_relaxed);
    // The line after the next is fetched while the MIDI side waits for its next message.
    _short->warm(4 * LINE_ENTRIES);
}

void CaptureTap::cut()
{
    push({ _clock.now(), 0, {}, 0 });
}

void CaptureTap::keep(const MidiEvent& event)
{
    const std::vector<unsigned char>& bytes = event.message();
    if (bytes.empty() || !event.recordable() || !keeps(bytes[0]))
        return;
    Entry entry { _clock.now(), 0, {}, 0 };
    if (bytes.size() <= sizeof entry.bytes) {
        entry.size = static_cast<std::uint8_t>(bytes.size());
        std::memcpy(entry.bytes, bytes.data(), bytes.size());
        push(entry);
        return;
    }
    // Its bytes first: the entry that places it follows only once they are in.
    if (!_long.push(_longPushed, bytes.data(), bytes.size())) {
        _dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    entry.size = LONG;
    entry.serial = _longPushed++;
    push(entry);
}

bool CaptureTap::next(Message& message)
{
    while (_short->pop(_taken)) {
        message.time = _taken.time;
        if (_taken.size != LONG) {
            message.bytes = _taken.bytes;
            message.size = _taken.size;
            return true;
        }
        // Its bytes, passing over those whose entry found no room (they come first).
        MidiRing::Message bytes;
        while (_long.front(bytes)) {
            _long.pop();
            if (bytes.time == _taken.serial) {
                message.bytes = bytes.bytes;
                message.size = bytes.size;
                return true;
            }
        }
    }
    return false;
}
