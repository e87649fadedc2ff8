/*
 * Passes messages to the port and remembers each note-off the port refused, since a lost one would
 * leave its note sounding. Such notes are marked in _owed, and beginCycle() retries them until the
 * port takes them; send() also retries one ahead of a new note-on for the same key.
 */
#include "midi/MidiOutput.h"

namespace {

// A note-off in either form: 0x80, or 0x90 at velocity 0.
bool isNoteOff(const std::vector<unsigned char>& bytes)
{
    return bytes.size() >= 3
        && ((bytes[0] & 0xF0) == 0x80 || ((bytes[0] & 0xF0) == 0x90 && bytes[2] == 0));
}

bool isNoteOn(const std::vector<unsigned char>& bytes)
{
    return bytes.size() >= 3 && (bytes[0] & 0xF0) == 0x90 && bytes[2] != 0;
}

std::size_t keyOf(const std::vector<unsigned char>& bytes)
{
    // One index for each channel and note: 0x93 with note 60 gives 3 * 128 + 60 = 444, which
    // beginCycle() splits back with / and %.
    return static_cast<std::size_t>(bytes[0] & 0x0F) * 128 + (bytes[1] & 0x7F);
}

} // namespace

MidiOutput::MidiOutput(MidiSender& port)
    : _port(port)
    , _tap(nullptr)
    , _muted(false)
    , _lost(0)
    , _off(0x80, 0, 0, 0)
{
}

void MidiOutput::beginCycle()
{
    // The first refusal ends the pass; the remaining marks wait for the next cycle.
    if (_owed.none() || _muted)
        return;
    for (std::size_t key = 0; key < _owed.size(); ++key)
        if (_owed.test(key)
            && !sendOwed(
                static_cast<unsigned int>(key / 128), static_cast<unsigned int>(key % 128)))
            return;
}

void MidiOutput::mute(bool on)
{
    // Owed note-offs go out before _muted is set, because beginCycle() sends nothing once muted.
    if (on && !_muted) {
        beginCycle();
        _owed.reset();
        // Whatever still sounds through this port is forgotten: it ends here.
        if (_tap != nullptr)
            _tap->cut();
    }
    _muted = on;
}

bool MidiOutput::sendOwed(unsigned int channel, unsigned int note)
{
    std::vector<unsigned char>& bytes = _off.message();
    bytes[0] = static_cast<unsigned char>(0x80 | channel);
    bytes[1] = static_cast<unsigned char>(note);
    bytes[2] = 0;
    if (!_port.send(_off))
        return false;
    sent(_off);
    _owed.reset(channel * 128 + note);
    return true;
}

bool MidiOutput::send(const MidiEvent& event)
{
    // Muted messages are discarded but reported as sent, so they add nothing to _lost or _owed.
    if (_muted)
        return true;
    const std::vector<unsigned char>& bytes = event.message();
    // The off owed for this note goes first, so that the note does not sound twice over.
    if (isNoteOn(bytes) && _owed.test(keyOf(bytes)))
        sendOwed(bytes[0] & 0x0Fu, bytes[1] & 0x7Fu);
    if (_port.send(event)) {
        sent(event);
        if (isNoteOff(bytes))
            _owed.reset(keyOf(bytes));
        return true;
    }
    _lost.fetch_add(1, std::memory_order_relaxed);
    if (isNoteOff(bytes))
        _owed.set(keyOf(bytes));
    return false;
}
