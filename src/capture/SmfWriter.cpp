/*
 * Turns a stretch of the record into the bytes of a two-track MIDI file. A first pass over the
 * messages finds the notes left sounding and, from them, the end time, which must be known before
 * the TickMap is built because the map takes in tempo changes only up to it. A second pass gives
 * the messages their ticks and pairs note-ons with note-offs, and a sort puts the events in file
 * order. The chords track is written from those events, reading the bytes back from the record by
 * index; the conductor track merges the map's tempi with the record's marks.
 */
#include "capture/SmfWriter.h"

#include "capture/CaptureRecord.h"
#include "capture/TickMap.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// One event of the chords track: a message of the record (seq from the part's first), or a
// note-off the part ends with (synthetic, for key).
struct Event {
    std::uint64_t tick;
    std::uint32_t seq;
    std::uint16_t key;
    // 0 for a note-off, 1 for anything else: note-offs first at equal ticks.
    std::uint8_t order;
    bool synthetic;
};

// Seven bits a byte, the most significant group first, with the high bit set on each byte but the
// last. The groups come out lowest first, so they are gathered in a buffer and written backwards:
// 200 gives 0x48, then 0x81, and is written 0x81 0x48.
void varLength(std::string& out, std::uint64_t value)
{
    // Ten groups of seven bits hold any 64-bit value.
    unsigned char buffer[10];
    std::size_t n = 0;
    buffer[n++] = static_cast<unsigned char>(value & 0x7F);
    while ((value >>= 7) != 0)
        buffer[n++] = static_cast<unsigned char>(0x80 | (value & 0x7F));
    while (n > 0)
        out.push_back(static_cast<char>(buffer[--n]));
}

// Bits above the given count of bytes are dropped, so the value has to fit: 500000 in three bytes
// is 07 A1 20.
void bigEndian(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The caller writes the delta time first; this adds just the event.
void meta(std::string& out, unsigned char type, const std::string& data)
{
    out.push_back(static_cast<char>(0xFF));
    out.push_back(static_cast<char>(type));
    varLength(out, data.size());
    out += data;
}

// A track's chunk around its events.
void chunk(std::string& file, const std::string& events)
{
    file += "MTrk";
    // The length stands before the events, so a track is built whole in its own string first.
    bigEndian(file, static_cast<std::uint32_t>(events.size()), 4);
    file += events;
}

// Whether a file can hold the message as it is.
bool writable(const unsigned char* bytes, std::size_t size)
{
    if (size == 0)
        return false;
    // A system exclusive must be complete, F0 to F7, with nothing but data bytes between.
    if (bytes[0] == 0xF0) {
        if (size < 2 || bytes[size - 1] != 0xF7)
            return false;
        return std::all_of(bytes + 1, bytes + size - 1, [](unsigned char b) { return b < 0x80; });
    }
    // Below 0x80 there is no status byte to start from, and the other system messages are refused
    // here too.
    const unsigned char kind = bytes[0] & 0xF0;
    if (kind < 0x80 || kind == 0xF0)
        return false;
    // Program change and channel pressure carry one data byte, the other channel messages two.
    const std::size_t length = (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
    return size == length
        && std::all_of(bytes + 1, bytes + size, [](unsigned char b) { return b < 0x80; });
}

} // namespace

SmfWriter::File SmfWriter::write(const CaptureRecord& record, const Part& part)
{
    // The record may have dropped the part's oldest messages, so the range is cut to the indices
    // it still holds.
    const std::size_t first = std::max(part.first, record.begin());
    const std::size_t last = std::min(part.last, record.end());
    // Starting from the part's start keeps messages of the silence before it from setting an
    // earlier end.
    std::uint64_t end = part.start;
    for (std::size_t i = first; i < last; ++i)
        end = std::max(end, record.time(i));

    // What sounds at the end stops at the end: known before the ticks, since it sets the end.
    std::array<bool, 16 * 128> on {};
    for (std::size_t i = first; i < last; ++i) {
        std::size_t size = 0;
        const unsigned char* bytes = record.bytes(i, size);
        const unsigned char kind = bytes[0] & 0xF0;
        if (!writable(bytes, size) || (kind != 0x80 && kind != 0x90))
            continue;
        // A note-on with velocity 0 counts as a note-off. The index is channel times 128 plus
        // note, so status 0x91 with note 60 is 188; writable() has made sure the note is below
        // 128.
        on[(bytes[0] & 0x0F) * 128u + bytes[1]] = kind == 0x90 && bytes[2] != 0;
    }
    // The moment of saving counts only when a note is held to it; otherwise the file ends with its
    // last message.
    if (std::find(on.begin(), on.end(), true) != on.end())
        end = std::max(end, part.until);
    const TickMap ticks(record.tempoMap(), part.start, end);

    std::vector<Event> events;
    events.reserve(last - first);
    // Per channel and note: sounding, and the ticks of its last on and off.
    on.fill(false);
    std::vector<std::uint64_t> onTick(16 * 128, 0), offTick(16 * 128, 0);
    // Ends a sounding note, at least one tick after its note-on. Note-offs sort first at equal
    // ticks, so an off at its own on's tick would come before it and leave the note hanging: an on
    // and an off both at 480 put the off at 481.
    const auto off = [&](std::size_t key, std::uint64_t tick, std::uint32_t seq, bool synthetic) {
        const std::uint64_t at = std::max(tick, onTick[key] + 1);
        events.push_back({ at, seq, static_cast<std::uint16_t>(key), 0, synthetic });
        offTick[key] = at;
        on[key] = false;
    };
    for (std::size_t i = first; i < last; ++i) {
        std::size_t size = 0;
        const unsigned char* bytes = record.bytes(i, size);
        if (!writable(bytes, size))
            continue;
        const std::uint64_t tick = ticks.tick(record.time(i));
        const std::uint32_t seq = static_cast<std::uint32_t>(i - first);
        const unsigned char kind = bytes[0] & 0xF0;
        // Other messages take part in no pairing and keep their tick; order 1 puts them after the
        // note-offs there.
        if (kind != 0x80 && kind != 0x90) {
            events.push_back({ tick, seq, 0, 1, false });
            continue;
        }
        const std::size_t key = (bytes[0] & 0x0F) * 128u + bytes[1];
        if (kind == 0x90 && bytes[2] != 0) {
            // Struck again while sounding: it ends first.
            if (on[key])
                off(key, tick, seq, true);
            // The note-off before it may have been moved a tick later. Struck twice at tick 100, a
            // note ends at 101 and starts again at 101, not at 100 inside the first.
            const std::uint64_t at = std::max(tick, offTick[key]);
            events.push_back({ at, seq, static_cast<std::uint16_t>(key), 1, false });
            onTick[key] = at;
            on[key] = true;
        } else if (on[key]) {
            off(key, tick, seq, false);
        }
    }
    const std::uint64_t untilTick = ticks.tick(end);
    // These note-offs take a sequence number past that of the last message; being synthetic, they
    // never use it to look one up.
    for (std::size_t key = 0; key < on.size(); ++key)
        if (on[key])
            off(key, untilTick, static_cast<std::uint32_t>(last - first), true);
    // The sequence number keeps messages of equal tick and order as they were recorded, which
    // std::sort alone does not promise.
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        if (a.tick != b.tick)
            return a.tick < b.tick;
        if (a.order != b.order)
            return a.order < b.order;
        return a.seq < b.seq;
    });
    // A note struck at the very last tick ends one tick later, so the last event may lie past the
    // end's tick.
    std::uint64_t endTick = untilTick;
    if (!events.empty())
        endTick = std::max(endTick, events.back().tick);

    // Track 1: the messages.
    std::string chords;
    chords.reserve(events.size() * 5 + 64);
    varLength(chords, 0);
    meta(chords, 0x03, CHORDS_NAME);
    std::uint64_t at = 0;
    for (const Event& event : events) {
        // Ticks are written as the distance from the event before; the sort keeps that from going
        // below zero.
        varLength(chords, event.tick - at);
        at = event.tick;
        if (event.synthetic) {
            // The key splits back into channel and note: 188 gives status 0x81 and note 60.
            chords.push_back(static_cast<char>(0x80 | (event.key / 128)));
            chords.push_back(static_cast<char>(event.key % 128));
            chords.push_back(0);
            continue;
        }
        std::size_t size = 0;
        const unsigned char* bytes = record.bytes(first + event.seq, size);
        if (bytes[0] == 0xF0) {
            chords.push_back(static_cast<char>(0xF0));
            // In a file the length follows F0 and counts the rest, F7 included: a message of four
            // bytes gets the length 3.
            varLength(chords, size - 1);
            chords.append(reinterpret_cast<const char*>(bytes + 1), size - 1);
        } else {
            chords.append(reinterpret_cast<const char*>(bytes), size);
        }
    }
    varLength(chords, endTick - at);
    meta(chords, 0x2F, "");

    // Track 0: name, metre and tempo at tick 0, then tempo changes and markers in tick order.
    std::string conductor;
    varLength(conductor, 0);
    meta(conductor, 0x03, CONDUCTOR_NAME);
    varLength(conductor, 0);
    // The metre's denominator is written as a power of two, so the second byte 2 means quarters.
    meta(conductor, 0x58, std::string("\x04\x02\x18\x08", 4));
    const std::vector<TickMap::Tempo> tempi = ticks.tempi();
    const std::vector<CaptureRecord::Mark> marks = record.marks(part.start, end);
    std::size_t t = 0, m = 0;
    at = 0;
    // Merges two lists already in tick order. With the marks used up the first test settles it, so
    // no mark past the end is read; with the tempi used up a marker is taken.
    while (t < tempi.size() || m < marks.size()) {
        // A tempo change before a marker at the same tick.
        const bool tempo
            = m == marks.size() || (t < tempi.size() && tempi[t].tick <= ticks.tick(marks[m].time));
        const std::uint64_t tick = tempo ? tempi[t].tick : ticks.tick(marks[m].time);
        varLength(conductor, tick - at);
        at = tick;
        if (tempo) {
            std::string value;
            bigEndian(value, tempi[t++].microsPerQuarter, 3);
            meta(conductor, 0x51, value);
        } else {
            meta(conductor, 0x06, *marks[m++].label);
        }
    }
    // Both tracks end at the same tick, whatever their last events are.
    varLength(conductor, endTick - at);
    meta(conductor, 0x2F, "");

    File file;
    file.bytes = "MThd";
    // The header's six bytes: format 1, two tracks, and the ticks a quarter note. The conductor
    // has to be the first track, as format 1 readers take the tempo from there.
    bigEndian(file.bytes, 6, 4);
    bigEndian(file.bytes, 1, 2);
    bigEndian(file.bytes, 2, 2);
    bigEndian(file.bytes, TickMap::TICKS_PER_QUARTER, 2);
    chunk(file.bytes, conductor);
    chunk(file.bytes, chords);
    file.end = end;
    file.chords = marks.size();
    return file;
}
