#include "capture/CaptureRecord.h"

#include "midi/CaptureTap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

namespace {

// 1000000 as "1,000,000".
std::string grouped(std::size_t n)
{
    std::string digits = std::to_string(n);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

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
    , _longBase(0)
    , _longHeld(0)
    , _dropped(0)
    , _on {}
    , _sounding(0)
    , _silentSince(0)
    , _afterEnd(0)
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
    MidiRing::Message message;
    while (tap.front(message)) {
        add(message.time, message.bytes, message.size);
        tap.pop();
    }
    const std::size_t drops = tap.dropped();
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
    if (!_messages.empty())
        time = std::max(time, _messages.back().time);
    if (size == 0) {
        cut(time);
    } else {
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
        message.data = static_cast<std::uint32_t>(_longBase + _long.size());
        _long.insert(_long.end(), bytes, bytes + size);
        _longHeld += size;
    }
    _messages.push_back(message);
    if (!_takes.empty())
        _takes.back().last = end();
}

void CaptureRecord::follow(std::uint64_t time, const unsigned char* bytes, std::size_t size)
{
    const unsigned char kind = bytes[0] & 0xF0;
    if (size < 3 || (kind != 0x80 && kind != 0x90))
        return;
    const std::size_t key = (bytes[0] & 0x0F) * 128u + (bytes[1] & 0x7F);
    if (kind == 0x90 && bytes[2] != 0) {
        if (_sounding == 0 && (_takes.empty() || time - _silentSince >= _silence)) {
            // A new take: what came in the silence is its own; the one before ends at its sound.
            const std::size_t first = _takes.empty() ? begin() : std::max(_afterEnd, begin());
            if (!_takes.empty())
                _takes.back().last = _afterEnd;
            _takes.push_back({ time, time, first, end() });
        }
        if (!_on[key]) {
            _on[key] = true;
            ++_sounding;
        }
        return;
    }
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
        const unsigned char off[3] = { static_cast<unsigned char>(0x80 | key / 128),
            static_cast<unsigned char>(key % 128), 0 };
        store(time, off, 3);
        follow(time, off, 3);
    }
}

void CaptureRecord::bound()
{
    while (!_messages.empty()
        && (_messages.size() > _maxMessages || _longHeld > MAX_LONG_BYTES
            || _messages.back().time - _messages.front().time > _maxAge)) {
        if (!_fullSaid) {
            _fullSaid = true;
            say("The record keeps the last " + minutes(static_cast<double>(_maxAge) / _rate)
                + " or " + grouped(_maxMessages)
                + " messages: the oldest are dropped from now on.");
        }
        dropOldest();
    }
}

void CaptureRecord::dropOldest()
{
    const Message& oldest = _messages.front();
    if (oldest.size > sizeof oldest.data) {
        _longHeld -= oldest.size;
        // The bytes go in bulk, once half the buffer is dropped.
        const std::size_t unused = _long.size() - _longHeld;
        if (unused > _long.size() / 2) {
            _long.erase(_long.begin(), _long.begin() + static_cast<std::ptrdiff_t>(unused));
            _longBase += unused;
        }
    }
    _messages.pop_front();
    ++_dropped;
    while (!_takes.empty() && _takes.front().last <= begin())
        _takes.pop_front();
    if (_messages.empty())
        return;
    const std::uint64_t oldestTime = _messages.front().time;
    if (!_takes.empty()) {
        Take& take = _takes.front();
        take.first = std::max(take.first, begin());
        take.start = std::max(take.start, oldestTime);
        take.end = std::max(take.end, take.start);
    }
    while (!_marks.empty() && _marks.front().time < oldestTime)
        _marks.pop_front();
    _tempo.forgetBefore(oldestTime);
}

void CaptureRecord::mark(std::uint64_t time, const std::string& label)
{
    const std::string* name = &*_labels.insert(label).first;
    // Pad events come in order; one that does not is placed by its time.
    if (_marks.empty() || _marks.back().time <= time) {
        _marks.push_back({ time, name });
        return;
    }
    _marks.insert(firstMark(time + 1), { time, name });
}

void CaptureRecord::tempo(std::uint64_t time, double bpm, bool fromClock)
{
    _tempo.tempo(time, bpm, fromClock);
}

std::uint64_t CaptureRecord::time(std::size_t index) const
{
    return _messages[index - _dropped].time;
}

const unsigned char* CaptureRecord::bytes(std::size_t index, std::size_t& size) const
{
    const Message& message = _messages[index - _dropped];
    size = message.size;
    if (message.size <= sizeof message.data)
        return reinterpret_cast<const unsigned char*>(&message.data);
    // Offsets wrap at 32 bits: the difference is right while less than 4 GiB are held.
    const std::uint32_t offset = message.data - static_cast<std::uint32_t>(_longBase);
    return _long.data() + offset;
}

std::vector<CaptureRecord::Mark> CaptureRecord::marks(std::uint64_t from, std::uint64_t to) const
{
    std::vector<Mark> between;
    for (auto it = firstMark(from); it != _marks.end() && it->time <= to; ++it)
        between.push_back(*it);
    return between;
}

std::size_t CaptureRecord::markCount(std::uint64_t from, std::uint64_t to) const
{
    const auto after = std::upper_bound(_marks.begin(), _marks.end(), to,
        [](std::uint64_t t, const Mark& mark) { return t < mark.time; });
    const auto first = firstMark(from);
    return first < after ? static_cast<std::size_t>(after - first) : 0;
}

std::deque<CaptureRecord::Mark>::const_iterator CaptureRecord::firstMark(std::uint64_t from) const
{
    return std::lower_bound(_marks.begin(), _marks.end(), from,
        [](const Mark& mark, std::uint64_t t) { return mark.time < t; });
}
