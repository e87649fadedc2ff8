#include "midi/JackMidiBuffer.h"

#include <jack/midiport.h>

namespace {

constexpr std::size_t SEQUENCE_BYTES = 16;
constexpr std::size_t MESSAGE_BYTES = 16;

std::size_t carried(std::size_t size)
{
    return MESSAGE_BYTES + ((size + 7) & ~static_cast<std::size_t>(7));
}

} // namespace

JackMidiBuffer::JackMidiBuffer()
    : _buffer(nullptr)
    , _room(0)
{
}

void JackMidiBuffer::start(void* portBuffer)
{
    _buffer = portBuffer;
    _room = 0;
    if (_buffer == nullptr)
        return;
    jack_midi_clear_buffer(_buffer);
    // An empty buffer's room for one message is about the port's buffer size.
    const std::size_t size = jack_midi_max_event_size(_buffer);
    _room = size > SEQUENCE_BYTES ? size - SEQUENCE_BYTES : 0;
}

bool JackMidiBuffer::write(std::uint32_t frame, const unsigned char* bytes, std::size_t size)
{
    // Asked first, since libjack prints when a write does not fit; JACK 2 reports room for a
    // short message when there is none left, so short messages are asked for as five bytes.
    if (_buffer == nullptr || carried(size) > _room
        || jack_midi_max_event_size(_buffer) < (size < 5 ? 5 : size)
        || jack_midi_event_write(_buffer, frame, bytes, size) != 0)
        return false;
    _room -= carried(size);
    return true;
}

std::uint32_t JackMidiBuffer::count() const
{
    return _buffer != nullptr ? jack_midi_get_event_count(_buffer) : 0;
}
