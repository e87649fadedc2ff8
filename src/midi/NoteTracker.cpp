#include "midi/NoteTracker.h"

#include "midi/MidiLock.h"

#include <algorithm>
#include <cassert>

namespace {

// Note messages are short; a longer one grows the scratch once.
const std::size_t SCRATCH_BYTES = 16;

} // namespace

NoteTracker::NoteTracker(MidiEngine& engine)
    : _midiEngine(engine)
    , _counts {}
    , _sounding(0)
    , _scratch(0, 0, 0, 0)
{
    _scratch.message().reserve(SCRATCH_BYTES);
}

NoteTracker::~NoteTracker()
{
    releaseAll();
}

unsigned int NoteTracker::addSource()
{
    MidiGuard guard(MidiLock::mutex());
    _sources.emplace_back();
    return static_cast<unsigned int>(_sources.size() - 1);
}

unsigned int NoteTracker::sourceCount() const
{
    MidiGuard guard(MidiLock::mutex());
    return static_cast<unsigned int>(_sources.size());
}

void NoteTracker::sound(unsigned int source, const MidiEvent& event, const std::vector<int>& notes)
{
    MidiGuard guard(MidiLock::mutex());
    assert(source < _sources.size());
    assert(event.message().size() >= 2);
    Source& s = _sources[source];
    if (s.held)
        release(source, nullptr, 0x80);
    s.held = true;
    s.channel = event.message()[0] & 0x0F;
    const unsigned char status = event.message()[0];
    for (int note : notes) {
        const unsigned char folded = foldNote(note);
        ++s.times[folded];
        ++_sounding;
        if (counter(s.channel, folded)++ == 0)
            send(&event, status, folded);
    }
    // Each distinct note once, where it was last mentioned: its note-off goes out in that place.
    std::array<bool, NOTES> placed {};
    s.size = 0;
    for (auto note = notes.rbegin(); note != notes.rend(); ++note) {
        const unsigned char folded = foldNote(*note);
        if (!placed[folded]) {
            placed[folded] = true;
            s.order[s.size++] = folded;
        }
    }
    std::reverse(s.order.begin(), s.order.begin() + s.size);
}

void NoteTracker::sound(
    unsigned int source, unsigned int channel, unsigned int velocity, const std::vector<int>& notes)
{
    assert(channel < CHANNELS && velocity < 128);
    const MidiEvent form(0x90 | static_cast<int>(channel), 0, static_cast<int>(velocity), 0);
    sound(source, form, notes);
}

bool NoteTracker::release(unsigned int source, const MidiEvent& event)
{
    assert(event.message().size() >= 2);
    return release(source, &event, event.message()[0] & 0xF0);
}

bool NoteTracker::release(unsigned int source)
{
    return release(source, nullptr, 0x80);
}

bool NoteTracker::release(unsigned int source, const MidiEvent* form, unsigned char kind)
{
    MidiGuard guard(MidiLock::mutex());
    assert(source < _sources.size());
    Source& s = _sources[source];
    if (!s.held)
        return false;
    const unsigned char status = kind | s.channel;
    for (unsigned int i = 0; i < s.size; ++i) {
        const unsigned char note = s.order[i];
        unsigned int& count = counter(s.channel, note);
        count -= s.times[note];
        _sounding -= s.times[note];
        s.times[note] = 0;
        if (count == 0)
            send(form, status, note);
    }
    s.size = 0;
    s.held = false;
    return true;
}

void NoteTracker::releaseUnheld(const MidiEvent& event, const std::vector<int>& notes)
{
    MidiGuard guard(MidiLock::mutex());
    assert(event.message().size() >= 2);
    const unsigned char status = event.message()[0];
    for (int note : notes) {
        const unsigned char folded = foldNote(note);
        if (counter(status & 0x0F, folded) == 0)
            send(&event, status, folded);
    }
}

void NoteTracker::releaseAll()
{
    MidiGuard guard(MidiLock::mutex());
    for (unsigned int id = 0; id < _sources.size(); ++id)
        release(id, nullptr, 0x80);
}

void NoteTracker::silence(bool send)
{
    MidiGuard guard(MidiLock::mutex());
    for (unsigned int id = 0; id < _sources.size(); ++id) {
        Source& s = _sources[id];
        if (!s.held)
            continue;
        if (send)
            release(id, nullptr, 0x80);
        s.held = true;
        s.size = 0;
        s.times.fill(0);
    }
    _counts.fill(0);
    _sounding = 0;
}

bool NoteTracker::sounding(unsigned int source) const
{
    MidiGuard guard(MidiLock::mutex());
    assert(source < _sources.size());
    return _sources[source].held;
}

unsigned int NoteTracker::count(unsigned int channel, unsigned int note) const
{
    assert(channel < CHANNELS && note < NOTES);
    MidiGuard guard(MidiLock::mutex());
    return _counts[channel * NOTES + note];
}

bool NoteTracker::silent() const
{
    MidiGuard guard(MidiLock::mutex());
    return _sounding == 0;
}

unsigned char NoteTracker::foldNote(int note)
{
    if (note > 127)
        note -= 12 * ((note - 116) / 12);
    else if (note < 0)
        note = (note % 12 + 12) % 12;
    return static_cast<unsigned char>(note);
}

void NoteTracker::send(const MidiEvent* form, unsigned char status, unsigned char note)
{
    std::vector<unsigned char>& bytes = _scratch.message();
    if (form != nullptr)
        bytes.assign(form->message().begin(), form->message().end());
    else
        bytes.assign({ 0, 0, 0 });
    bytes[0] = status;
    bytes[1] = note;
    _midiEngine.sendMidiMessage(_scratch);
}

unsigned int& NoteTracker::counter(unsigned int channel, unsigned int note)
{
    return _counts[channel * NOTES + note];
}
