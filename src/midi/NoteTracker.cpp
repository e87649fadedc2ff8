/*
 * Keeps a count for each channel and folded note over all sources, and for each source the notes
 * behind its share of those counts. Sounding adds to both accounts and releasing subtracts the
 * same amounts, so a message leaves only where a shared count leaves or reaches zero. Both paths
 * end in send(), which builds each message in one reused buffer. The source accounts and counts
 * have no lock and belong to one thread; only the number of sources and the total of sounding
 * notes are atomic.
 */
#include "midi/NoteTracker.h"

#include <algorithm>
#include <cassert>

namespace {

// Note messages are short; a longer one grows the scratch once.
const std::size_t SCRATCH_BYTES = 16;

} // namespace

NoteTracker::NoteTracker(MidiSender& output)
    : _output(output)
    , _sourceCount(0)
    , _counts {}
    , _sounding(0)
    , _scratch(0, 0, 0, 0)
    , _form(0x90, 0, 0, 0)
{
    // Reserved up front so that the assignments in send() need no allocation for messages of up to
    // 16 bytes.
    _scratch.message().reserve(SCRATCH_BYTES);
}

NoteTracker::~NoteTracker()
{
    // Sends through the output reference, so the output must outlive the tracker.
    releaseAll();
}

unsigned int NoteTracker::addSource()
{
    // The value before the addition is the id, so ids run 0, 1, 2 without gaps and index _sources
    // directly.
    const unsigned int id = _sourceCount.fetch_add(1, std::memory_order_acq_rel);
    assert(id < MAX_SOURCES);
    return id;
}

unsigned int NoteTracker::sourceCount() const
{
    return _sourceCount.load(std::memory_order_acquire);
}

void NoteTracker::sound(
    unsigned int source, const MidiEvent& event, const int* notes, std::size_t count)
{
    assert(source < sourceCount());
    assert(event.message().size() >= 2);
    Source& s = _sources[source];
    // Must come before the channel is overwritten below: release() takes the old notes off the
    // channel they were sounded on.
    if (s.held)
        release(source, nullptr, 0x80);
    s.held = true;
    s.channel = event.message()[0] & 0x0F;
    const unsigned char status = event.message()[0];
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char folded = foldNote(notes[i]);
        // Counts repeats too: 60, 64, 60 leaves times[60] at 2 but sends one note-on for 60, and
        // release() later subtracts the whole 2.
        ++s.times[folded];
        // A separate load and store suffices because a single thread changes the total; the atomic
        // is for readers elsewhere.
        _sounding.store(_sounding.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        if (counter(s.channel, folded)++ == 0)
            send(&event, status, folded);
    }
    // Each distinct note once, where it was last mentioned: its note-off goes out in that place.
    std::array<bool, NOTES> placed {};
    s.size = 0;
    // Walking backwards meets the last mention of a note first. For 60, 64, 60 it collects 60, 64,
    // and the reversal makes the order 64, 60.
    for (std::size_t i = count; i-- > 0;) {
        const unsigned char folded = foldNote(notes[i]);
        if (!placed[folded]) {
            placed[folded] = true;
            s.order[s.size++] = folded;
        }
    }
    std::reverse(s.order.begin(), s.order.begin() + s.size);
}

void NoteTracker::sound(unsigned int source, unsigned int channel, unsigned int velocity,
    const int* notes, std::size_t count)
{
    assert(channel < CHANNELS && velocity < 128);
    // The scratch's own form: a three-byte note-on, built without allocating.
    const unsigned char form[3]
        = { static_cast<unsigned char>(0x90 | channel), 0, static_cast<unsigned char>(velocity) };
    // Held apart from _scratch, which send() overwrites for each note while still reading this
    // form.
    _form.message().assign(form, form + 3);
    sound(source, _form, notes, count);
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

// Shared by the public releases. A null form gives bare messages with velocity 0; kind is the
// upper half of the status byte, joined with the channel the source sounded on.
bool NoteTracker::release(unsigned int source, const MidiEvent* form, unsigned char kind)
{
    assert(source < sourceCount());
    Source& s = _sources[source];
    if (!s.held)
        return false;
    const unsigned char status = kind | s.channel;
    for (unsigned int i = 0; i < s.size; ++i) {
        const unsigned char note = s.order[i];
        unsigned int& count = counter(s.channel, note);
        // Takes out the source's whole share at once. With 2 from this source and 1 from another,
        // the count goes from 3 to 1 and the note sounds on.
        count -= s.times[note];
        _sounding.store(
            _sounding.load(std::memory_order_relaxed) - s.times[note], std::memory_order_release);
        s.times[note] = 0;
        if (count == 0)
            send(form, status, note);
    }
    s.size = 0;
    s.held = false;
    return true;
}

void NoteTracker::releaseAll()
{
    // Sources that hold nothing are skipped inside release(), so calling this twice sends nothing
    // more.
    for (unsigned int id = 0; id < sourceCount(); ++id)
        release(id, nullptr, 0x80);
}

void NoteTracker::silence(bool send)
{
    for (unsigned int id = 0; id < sourceCount(); ++id) {
        Source& s = _sources[id];
        if (!s.held)
            continue;
        if (send)
            release(id, nullptr, 0x80);
        // Set again because release() has just cleared it. With size and times at zero, the next
        // release of the source finds no note to turn off but still returns true.
        s.held = true;
        s.size = 0;
        s.times.fill(0);
    }
    // After a sending pass the counts are already zero; without sending, this is what drops them.
    _counts.fill(0);
    _sounding.store(0, std::memory_order_release);
}

void NoteTracker::soundNote(unsigned int source, const MidiEvent& form, int note)
{
    assert(source < sourceCount());
    assert(form.message().size() >= 2);
    Source& s = _sources[source];
    const unsigned char status = form.message()[0];
    const unsigned char channel = status & 0x0F;
    // A source left held but empty by silence() has nothing on its old channel, so it can change
    // channel without a release.
    if (s.held && s.size > 0 && s.channel != channel)
        release(source, nullptr, 0x80);
    s.held = true;
    s.channel = channel;
    const unsigned char folded = foldNote(note);
    // Only the first sounding adds the note to the order; a repeat raises its times and keeps its
    // place. So order holds exactly the notes whose times are above zero, at most 128.
    if (s.times[folded]++ == 0)
        s.order[s.size++] = folded;
    _sounding.store(_sounding.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    if (counter(s.channel, folded)++ == 0)
        send(&form, status, folded);
}

bool NoteTracker::releaseNote(unsigned int source, int note)
{
    assert(source < sourceCount());
    Source& s = _sources[source];
    const unsigned char folded = foldNote(note);
    if (!s.held || s.times[folded] == 0)
        return false;
    _sounding.store(_sounding.load(std::memory_order_relaxed) - 1, std::memory_order_release);
    // The shared count decides the note-off, the source's own times only its account: another
    // source holding the note keeps it sounding.
    if (--counter(s.channel, folded) == 0)
        send(nullptr, static_cast<unsigned char>(0x80 | s.channel), folded);
    if (--s.times[folded] == 0) {
        // The note is certain to be found, since its times were above zero. Closing the gap keeps
        // the remaining notes in their order.
        unsigned char* end = s.order.data() + s.size;
        unsigned char* at = std::find(s.order.data(), end, folded);
        std::copy(at + 1, end, at);
        if (--s.size == 0)
            s.held = false;
    }
    return true;
}

bool NoteTracker::sounding(unsigned int source) const
{
    assert(source < sourceCount());
    return _sources[source].held;
}

unsigned int NoteTracker::count(unsigned int channel, unsigned int note) const
{
    assert(channel < CHANNELS && note < NOTES);
    return _counts[channel * NOTES + note];
}

bool NoteTracker::silent() const
{
    return _sounding.load(std::memory_order_acquire) == 0;
}

unsigned char NoteTracker::foldNote(int note)
{
    // Lands in 116 to 127: 128 drops one octave to 116, 139 one to 127, 140 two to 116. The second
    // addition of 12 below is needed because % keeps the sign: -1 gives 11, -12 gives 0.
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
    // Status and note replace the form's first two bytes, so a form supplies only what follows
    // them, which is why callers require at least two bytes.
    bytes[0] = status;
    bytes[1] = note;
    _output.send(_scratch);
}

unsigned int& NoteTracker::counter(unsigned int channel, unsigned int note)
{
    // One flat array with 128 counts a channel: channel 1, note 60 is at 188.
    return _counts[channel * NOTES + note];
}
