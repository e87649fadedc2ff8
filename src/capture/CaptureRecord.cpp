/*
 * Keeps a bounded, timed record of MIDI messages and splits it into takes, stretches of playing
 * parted by silence. drain() feeds add(), which stores each message, follows its notes to open and
 * close takes, then drops old messages beyond the bounds. Messages go by running numbers, from
 * _dropped for the oldest kept up to _end, so a take's bounds stay right while older messages go.
 * Marks and tempo share the messages' clock and are trimmed as messages are dropped.
 */
#include "capture/CaptureRecord.h"

#include "midi/CaptureTap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>

namespace {

// 1000000 as "1,000,000".
std::string grouped(std::size_t n)
{
    std::string digits = std::to_string(n);
    // Works from the right, so an inserted comma never shifts a place still to come: 1234567
    // becomes 1234,567, then 1,234,567.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

// Rounds to the nearest minute: 90 seconds gives "2 minutes", 20 seconds "0 minutes".
std::string minutes(double seconds)
{
    const long whole = std::lround(seconds / 60.0);
    return std::to_string(whole) + (whole == 1 ? " minute" : " minutes");
}

} // namespace

CaptureRecord::CaptureRecord(
    double rate, double silenceSeconds, std::size_t maxMessages, double maxSeconds)
    : _rate(rate)
    , _silence(static_cast<std::uint64_t>(std::llround(silenceSeconds * rate)))
    , _maxMessages(maxMessages)
    , _maxAge(static_cast<std::uint64_t>(std::llround(maxSeconds * rate)))
    // Written here, every page: the record's memory is taken once, at the start.
    , _messages(std::max<std::size_t>(maxMessages, 1))
    , _end(0)
    , _longBase(0)
    , _longHeld(0)
    , _dropped(0)
    , _on {}
    , _sounding(0)
    , _silentSince(0)
    , _afterEnd(0)
    , _marks(std::max<std::size_t>(maxMessages / 4, 1024))
    , _firstMark(0)
    , _markCount(0)
    , _tempo(rate)
    , _tapDrops(0)
    , _fullSaid(false)
    , _behindSaid(false)
{
}

void CaptureRecord::say(const std::string& line)
{
    std::cout << line << std::endl;
    if (_tell)
        _tell(line);
}

void CaptureRecord::drain(CaptureTap& tap)
{
    CaptureTap::Message message;
    while (tap.next(message))
        add(message.time, message.bytes, message.size);
    const std::size_t drops = tap.dropped();
    // Said once only; later drops just update _tapDrops.
    if (drops != _tapDrops && !_behindSaid) {
        _behindSaid = true;
        say("The record fell behind the output: " + grouped(drops)
            + " messages are missing from it. No note was lost.");
    }
    _tapDrops = drops;
}

void CaptureRecord::add(std::uint64_t time, const unsigned char* bytes, std::size_t size)
{
    // The clock never runs back; a time before the last counts as the last.
    if (_end > _dropped)
        time = std::max(time, at(_end - 1).time);
    // An empty message stands for a cut: the notes still sounding are ended at its time.
    if (size == 0) {
        cut(time);
    } else {
        // Store comes first: follow() takes end() as the number just after this message.
        store(time, bytes, size);
        follow(time, bytes, size);
    }
    bound();
}

void CaptureRecord::store(std::uint64_t time, const unsigned char* bytes, std::size_t size)
{
    Message message { time, static_cast<std::uint32_t>(size), 0 };
    if (size <= sizeof message.data) {
        std::memcpy(&message.data, bytes, size);
    } else {
        // The offset counts from _longBase, not from the front of _long, so it stays right when
        // dropOldest() erases bytes there.
        message.data = static_cast<std::uint32_t>(_longBase + _long.size());
        _long.insert(_long.end(), bytes, bytes + size);
        _longHeld += size;
    }
    // A full ring makes room first.
    if (_end - _dropped == _messages.size())
        dropOldest();
    at(_end++) = message;
    // The latest take grows with every message, even in silence; follow() cuts it back to
    // _afterEnd if a new take starts.
    if (!_takes.empty())
        _takes.back().last = end();
}

void CaptureRecord::follow(std::uint64_t time, const unsigned char* bytes, std::size_t size)
{
    const unsigned char kind = bytes[0] & 0xF0;
    if (size < 3 || (kind != 0x80 && kind != 0x90))
        return;
    // One slot per channel and note: 0x91 0x3C gives 1 * 128 + 60 = 188.
    const std::size_t key = (bytes[0] & 0x0F) * 128u + (bytes[1] & 0x7F);
    // A note-on with velocity 0 falls through and counts as a note-off.
    if (kind == 0x90 && bytes[2] != 0) {
        if (_sounding == 0 && (_takes.empty() || time - _silentSince >= _silence)) {
            // A new take: what came in the silence is its own; the one before ends at its sound.
            const std::size_t first = _takes.empty() ? begin() : std::max(_afterEnd, begin());
            if (!_takes.empty())
                _takes.back().last = _afterEnd;
            _takes.push_back({ time, time, first, end() });
        }
        // _sounding equals the number of set slots in _on, so a repeated note-on counts once and
        // one note-off ends it.
        if (!_on[key]) {
            _on[key] = true;
            ++_sounding;
        }
        return;
    }
    // A note-off without its note-on must not count, or _sounding would wrap below zero.
    if (!_on[key])
        return;
    _on[key] = false;
    if (--_sounding == 0) {
        _silentSince = time;
        _afterEnd = end();
        if (!_takes.empty())
            _takes.back().end = time;
    }
}

void CaptureRecord::cut(std::uint64_t time)
{
    for (std::size_t key = 0; key < _on.size() && _sounding != 0; ++key) {
        if (!_on[key])
            continue;
        // Turns the slot back into a note-off: 188 gives 0x81, 60, 0. Passing it to follow() as
        // well clears the slot and closes the take after the last one.
        const unsigned char off[3] = { static_cast<unsigned char>(0x80 | key / 128),
            static_cast<unsigned char>(key % 128), 0 };
        store(time, off, 3);
        follow(time, off, 3);
    }
}

void CaptureRecord::bound()
{
    // Age is measured from the newest message, not the present, so a pause alone drops nothing.
    while (_end > _dropped
        && (_longHeld > MAX_LONG_BYTES || at(_end - 1).time - at(_dropped).time > _maxAge))
        dropOldest();
}

void CaptureRecord::dropOldest()
{
    if (!_fullSaid) {
        _fullSaid = true;
        say("The record keeps the last " + minutes(static_cast<double>(_maxAge) / _rate) + " or "
            + grouped(_maxMessages) + " messages: the oldest are dropped from now on.");
    }
    const Message& oldest = at(_dropped);
    if (oldest.size > sizeof oldest.data) {
        // Messages leave oldest first, so the unused bytes lie at the front of _long. With 300
        // bytes there and 140 held, 160 are unused, more than half: they are erased and _longBase
        // rises by 160, so offset 200 is then found at 40.
        _longHeld -= oldest.size;
        // The bytes go in bulk, once half the buffer is dropped.
        const std::size_t unused = _long.size() - _longHeld;
        if (unused > _long.size() / 2) {
            _long.erase(_long.begin(), _long.begin() + static_cast<std::ptrdiff_t>(unused));
            _longBase += unused;
        }
    }
    ++_dropped;
    while (!_takes.empty() && _takes.front().last <= begin())
        _takes.pop_front();
    // With no message left there is no oldest time to trim by.
    if (_end == _dropped)
        return;
    const std::uint64_t oldestTime = at(_dropped).time;
    if (!_takes.empty()) {
        Take& take = _takes.front();
        // A take that lost only its beginning now starts at the oldest message kept.
        take.first = std::max(take.first, begin());
        take.start = std::max(take.start, oldestTime);
        take.end = std::max(take.end, take.start);
    }
    while (_markCount > 0 && markAt(0).time < oldestTime) {
        _firstMark = (_firstMark + 1) % _marks.size();
        --_markCount;
    }
    _tempo.forgetBefore(oldestTime);
}

void CaptureRecord::mark(std::uint64_t time, const std::string& label)
{
    // Marks point to the string in _labels, so a label must stay there as long as a mark uses it.
    const std::string* name = &*_labels.insert(label).first;
    // A full ring forgets its oldest.
    if (_markCount == _marks.size()) {
        _firstMark = (_firstMark + 1) % _marks.size();
        --_markCount;
    }
    // Pad events come in order; one that does not is placed by its time, the later ones moved.
    const std::size_t place
        = _markCount == 0 || markAt(_markCount - 1).time <= time ? _markCount : firstMark(time + 1);
    // Moves from the back so no mark is overwritten: with marks at 10, 20 and 40, a new one at 30
    // gets place 2 and 40 moves to 3.
    for (std::size_t n = _markCount; n > place; --n)
        _marks[(_firstMark + n) % _marks.size()] = markAt(n - 1);
    _marks[(_firstMark + place) % _marks.size()] = { time, name };
    ++_markCount;
}

void CaptureRecord::tempo(std::uint64_t time, double bpm, bool fromClock)
{
    _tempo.tempo(time, bpm, fromClock);
}

std::uint64_t CaptureRecord::time(std::size_t index) const
{
    return at(index).time;
}

// The pointer leads into the ring or into _long, so use it before the record changes again.
const unsigned char* CaptureRecord::bytes(std::size_t index, std::size_t& size) const
{
    const Message& message = at(index);
    size = message.size;
    if (message.size <= sizeof message.data)
        return reinterpret_cast<const unsigned char*>(&message.data);
    // Offsets wrap at 32 bits: the difference is right while less than 4 GiB are held.
    const std::uint32_t offset = message.data - static_cast<std::uint32_t>(_longBase);
    return _long.data() + offset;
}

// Both ends count: a mark exactly at from or to is included.
std::vector<CaptureRecord::Mark> CaptureRecord::marks(std::uint64_t from, std::uint64_t to) const
{
    std::vector<Mark> between;
    for (std::size_t n = firstMark(from); n < _markCount && markAt(n).time <= to; ++n)
        between.push_back(markAt(n));
    return between;
}

std::size_t CaptureRecord::markCount(std::uint64_t from, std::uint64_t to) const
{
    const std::size_t first = firstMark(from);
    // UINT64_MAX means no upper end; adding 1 to it would wrap to 0 and count nothing.
    const std::size_t after = to == UINT64_MAX ? _markCount : firstMark(to + 1);
    return after > first ? after - first : 0;
}

// Binary search for the first mark at or after from, _markCount if there is none. It relies on
// mark() keeping the times in order.
std::size_t CaptureRecord::firstMark(std::uint64_t from) const
{
    std::size_t low = 0, high = _markCount;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (markAt(middle).time < from)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}
