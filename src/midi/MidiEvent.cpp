/*
 * Builds a message's bytes and tells note-ons from note-offs, reading a byte only after checking
 * that it is there.
 */
#include "midi/MidiEvent.h"

MidiEvent::MidiEvent(int status, int data1, int data2, double delta)
    : _delta(delta)
{
    _message.reserve(3);
    for (int byte : { status, data1, data2 })
        if (byte >= 0)
            _message.push_back(static_cast<unsigned char>(byte & 0xFF));
}

MidiEvent::MidiEvent(const unsigned char* bytes, std::size_t size, double delta)
    : _message(bytes, bytes + size)
    , _delta(delta)
{
}

bool MidiEvent::isNoteOn() const
{
    // Velocity 0 makes 90 24 00 a note-off; a 0x90 too short for a velocity counts as note-on.
    return !_message.empty() && _message[0] == 0x90 && (_message.size() < 3 || _message[2] != 0);
}

bool MidiEvent::isNoteOff() const
{
    if (_message.empty())
        return false;
    return _message[0] == 0x80 || (_message[0] == 0x90 && _message.size() >= 3 && _message[2] == 0);
}
