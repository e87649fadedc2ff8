/*
 * Turns a chord into single notes spread over time. start() sounds the first note and queues the
 * others, holding queue room for their note-offs; release() spends that room on offs spaced like
 * the ons, while end() and cancel() give it back. playNext() sends whatever comes first and marks
 * which notes have sounded, which release() and end() rely on. A source can be hit again while
 * notes of its earlier hit still wait, so queued entries carry a hit number that tells the two
 * apart.
 */
#include "midi/Strummer.h"

#include "midi/NoteTracker.h"
#include "midi/PitchSet.h"

#include <algorithm>
#include <cassert>
#include <cmath>

Strummer::Strummer(ChordSink& notes)
    : _notes(notes)
    , _hits(0)
    , _form(0x90, 0, 0, 0)
{
}

// With a step of 330.75, note 4 falls at 1323; adding up a rounded step of 331 would put it at
// 1324.
std::uint64_t Strummer::offset(std::size_t k, double stepUnits)
{
    // From the hit itself every time: no rounding adds up over the notes.
    return static_cast<std::uint64_t>(std::llround(static_cast<double>(k) * stepUnits));
}

std::size_t Strummer::start(unsigned int source, unsigned char channel, unsigned char velocity,
    const int* notes, std::size_t count, bool up, std::uint64_t now, double stepUnits)
{
    assert(source < SOURCES);
    Strum& strum = _strums[source];
    // The caller has to finish the source's earlier hit first, as Shaper::sound() does; otherwise
    // the queue room that hit still holds would be lost when reserved is set to zero below.
    assert(!strum.held);
    // Each pitch once, lowest first.
    PitchSet pitches;
    for (std::size_t i = 0; i < count; ++i)
        pitches.add(NoteTracker::foldNote(notes[i]));
    // Notes 64, 60, 64 and 67 become 60, 64, 67 going up and 67, 64, 60 going down.
    std::array<unsigned char, 128> order {};
    unsigned int size = 0;
    for (int pitch = pitches.lowest(); pitch >= 0; pitch = pitches.above(pitch))
        order[size++] = static_cast<unsigned char>(pitch);
    if (!up)
        std::reverse(order.begin(), order.begin() + size);

    strum.held = true;
    strum.hit = ++_hits;
    strum.start = now;
    strum.stepUnits = stepUnits;
    strum.channel = channel;
    strum.velocity = velocity;
    strum.sounded.reset();
    strum.count = 0;
    strum.reserved = 0;
    std::size_t dropped = 0;
    for (unsigned int k = 0; k < size; ++k) {
        const std::uint64_t at = now + offset(k, stepUnits);
        // A step that rounds to no time sounds here as well, so with a step of 0 the whole chord
        // goes out at once and takes no queue room.
        if (k == 0 || at <= now) {
            strum.notes[strum.count++] = order[k];
            sound(source, channel, velocity, order[k]);
            strum.sounded.set(k);
            continue;
        }
        // Room for its note-on now and its note-off at the release.
        if (!_queue.reserve(2)) {
            // With five notes and no room at k = 3, notes 3 and 4 are dropped. They never enter
            // strum.notes, so no off is sent for them.
            dropped = size - k;
            break;
        }
        NoteQueue::Entry entry;
        entry.time = at;
        entry.hit = strum.hit;
        entry.source = static_cast<std::uint8_t>(source);
        entry.status = static_cast<std::uint8_t>(0x90 | channel);
        entry.note = order[k];
        entry.velocity = velocity;
        // The index is the note's place in strum.notes, so that playNext() can set the matching
        // bit in sounded.
        entry.index = static_cast<std::uint8_t>(strum.count);
        strum.notes[strum.count++] = order[k];
        _queue.push(entry);
        ++strum.reserved;
    }
    return dropped;
}

void Strummer::release(unsigned int source, std::uint64_t now)
{
    Strum& strum = _strums[source];
    if (!strum.held)
        return;
    strum.held = false;
    for (unsigned int k = 0; k < strum.count; ++k) {
        // With a step of 960 and a release at 48000, the off of note 2 is due at 49920.
        const std::uint64_t at = now + offset(k, strum.stepUnits);
        // Its note-on went out at the hit: the off goes now.
        if (at <= now && strum.sounded.test(k)) {
            _notes.releaseNote(source, strum.notes[k]);
            continue;
        }
        NoteQueue::Entry entry;
        entry.time = at;
        entry.hit = strum.hit;
        entry.source = static_cast<std::uint8_t>(source);
        entry.status = static_cast<std::uint8_t>(0x80 | strum.channel);
        entry.note = strum.notes[k];
        entry.index = static_cast<std::uint8_t>(k);
        // Notes played at once took no room; the others hold room for their off.
        if (strum.reserved > 0)
            --strum.reserved;
        else if (!_queue.reserve(1)) {
            // Cannot be: every queued note holds room for its off. Off now rather than never.
            _notes.releaseNote(source, strum.notes[k]);
            continue;
        }
        _queue.push(entry);
    }
    // Room the loop did not spend goes back, or the queue would slowly fill with places nobody
    // uses.
    _queue.unreserve(strum.reserved);
    strum.reserved = 0;
}

void Strummer::end(unsigned int source)
{
    Strum& strum = _strums[source];
    if (!strum.held)
        return;
    strum.held = false;
    const std::uint32_t hit = strum.hit;
    // Only this hit's note-ons are removed. Offs left by an earlier hit of the source stay,
    // because the notes they end may still be sounding.
    _queue.removeIf([source, hit](const NoteQueue::Entry& e) {
        return e.source == source && e.hit == hit && (e.status & 0xF0) == 0x90;
    });
    for (unsigned int k = 0; k < strum.count; ++k)
        if (strum.sounded.test(k))
            _notes.releaseNote(source, strum.notes[k]);
    _queue.unreserve(strum.reserved);
    strum.reserved = 0;
}

void Strummer::cancel(unsigned int source)
{
    Strum& strum = _strums[source];
    // Offs go too, whichever hit they belong to, and none is sent from here: the caller must turn
    // the source's notes off itself.
    _queue.removeIf([source](const NoteQueue::Entry& e) { return e.source == source; });
    if (strum.held) {
        strum.held = false;
        _queue.unreserve(strum.reserved);
        strum.reserved = 0;
    }
}

void Strummer::clear()
{
    _queue.clear();
    for (Strum& strum : _strums) {
        // With held cleared, a later release() or end() returns without sending anything.
        strum.held = false;
        strum.reserved = 0;
    }
}

void Strummer::playNext()
{
    // Something must be waiting; Shaper::playDue() makes sure of it by checking due() first.
    const NoteQueue::Entry entry = _queue.pop();
    if ((entry.status & 0xF0) == 0x80) {
        _notes.releaseNote(entry.source, entry.note);
        return;
    }
    sound(entry.source, entry.status & 0x0F, entry.velocity, entry.note);
    Strum& strum = _strums[entry.source];
    // A late note of an earlier hit must not mark a note of the current one as sounded, or end()
    // would send an off for a note that has not started.
    if (strum.hit == entry.hit)
        strum.sounded.set(entry.index);
}

void Strummer::sound(
    unsigned int source, unsigned char channel, unsigned char velocity, unsigned char note)
{
    // One form serves all notes and is overwritten by the next, so its bytes hold good only during
    // the call.
    std::vector<unsigned char>& bytes = _form.message();
    bytes[0] = static_cast<unsigned char>(0x90 | channel);
    bytes[1] = note;
    bytes[2] = velocity;
    _notes.soundNote(source, _form, note);
}
