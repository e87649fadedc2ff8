#pragma once

#include "capture/TempoMap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

class CaptureTap;

// The run's record: every message the output sent, as the capture tap kept it, each pad hit with
// the label its pad showed, and the tempo map; a list of takes. A take starts at the first
// note-on after the program's start or after at least the silence (10 s) with no note sounding
// at the output, and ends at the last note-off before such a silence (or goes on now). What
// comes in a silence belongs to the take after it. The record is bounded: the last MAX_SECONDS
// or MAX_MESSAGES, whichever are fewer (and MAX_LONG_BYTES of system exclusive, and a pad hit
// for every fourth message); older messages go first, said once. The messages and the hits are
// kept in rings written once at construction, so the record's memory is the program's from the
// start and recording allocates nothing but for system exclusive. Times are the MIDI side's
// clock (MidiClock), rate() a second. [GUI] only.
class CaptureRecord {
public:
    static constexpr double SILENCE_SECONDS = 10.0;
    static constexpr double MAX_SECONDS = 3600.0;
    static constexpr std::size_t MAX_MESSAGES = 1000000;
    static constexpr std::size_t MAX_LONG_BYTES = std::size_t { 16 } << 20;

    struct Take {
        // The first note-on, and the last note-off so far (the start while none came yet).
        std::uint64_t start;
        std::uint64_t end;
        // Its messages by index, from first to one before last: those of the silence before it
        // (placed at its start), then its own up to the next take's first.
        std::size_t first;
        std::size_t last;
    };
    struct Mark {
        std::uint64_t time;
        const std::string* label;
    };

    // rate: clock units in a second; silenceSeconds: the silence between two takes; the bounds.
    explicit CaptureRecord(double rate, double silenceSeconds = SILENCE_SECONDS,
        std::size_t maxMessages = MAX_MESSAGES, double maxSeconds = MAX_SECONDS);

    // What the tap kept since the last drain, in order. A full ring is said once.
    void drain(CaptureTap& tap);
    // One message the output sent at time (times in order). An empty one means the output was
    // cut (its port went): whatever sounded stops there, and the record ends it with note-offs.
    void add(std::uint64_t time, const unsigned char* bytes, std::size_t size);
    // A pad hit at time, as its pad was labelled.
    void mark(std::uint64_t time, const std::string& label);
    // The tempo from time on: the tempo source (the program's own, a tap, MIDI clock) tells it
    // here at each change.
    void tempo(std::uint64_t time, double bpm, bool fromClock);
    // Where the console lines of the record go too (the status line), besides the console.
    void tell(std::function<void(const std::string&)> listener) { _tell = std::move(listener); }

    // The messages held, by index from begin() to end() (indices stay as messages are dropped).
    std::size_t begin() const { return _dropped; }
    std::size_t end() const { return _end; }
    std::uint64_t time(std::size_t index) const;
    // The bytes of a message, valid until the record changes.
    const unsigned char* bytes(std::size_t index, std::size_t& size) const;

    // Oldest first; empty before the first note-on.
    const std::deque<Take>& takes() const { return _takes; }
    // A note sounds at the output now, as the messages held tell.
    bool sounding() const { return _sounding != 0; }
    // The pad hits from from to to, both included, oldest first.
    std::vector<Mark> marks(std::uint64_t from, std::uint64_t to) const;
    std::size_t markCount(std::uint64_t from, std::uint64_t to) const;
    const TempoMap& tempoMap() const { return _tempo; }
    double rate() const { return _rate; }
    // Messages dropped so far because the record was full.
    std::size_t droppedMessages() const { return _dropped; }

private:
    struct Message {
        std::uint64_t time;
        std::uint32_t size;
        // Up to four bytes in place, else the offset of the bytes in _long (modulo 2^32).
        std::uint32_t data;
    };

    void store(std::uint64_t time, const unsigned char* bytes, std::size_t size);
    // The takes follow a note message.
    void follow(std::uint64_t time, const unsigned char* bytes, std::size_t size);
    void cut(std::uint64_t time);
    Message& at(std::size_t index) { return _messages[index % _messages.size()]; }
    const Message& at(std::size_t index) const { return _messages[index % _messages.size()]; }
    const Mark& markAt(std::size_t n) const { return _marks[(_firstMark + n) % _marks.size()]; }
    // The first mark (counted from the oldest) at or after from; markCount when none is.
    std::size_t firstMark(std::uint64_t from) const;
    void bound();
    void dropOldest();
    void say(const std::string& line);

    double _rate;
    std::uint64_t _silence;
    std::size_t _maxMessages;
    std::uint64_t _maxAge;
    // A ring of maxMessages: message i at i modulo its size, from begin() to end().
    std::vector<Message> _messages;
    std::size_t _end;
    // System exclusive bytes; _longBase is the offset of _long[0].
    std::vector<unsigned char> _long;
    std::uint64_t _longBase;
    std::size_t _longHeld;
    std::size_t _dropped;
    std::deque<Take> _takes;
    // What sounds at the output by channel and note, how many, and since when it is silent.
    std::array<bool, 16 * 128> _on;
    std::size_t _sounding;
    std::uint64_t _silentSince;
    // One past the note-off that ended the last take's sound.
    std::size_t _afterEnd;
    // A ring of marks from _firstMark on, _markCount of them, in time order.
    std::vector<Mark> _marks;
    std::size_t _firstMark;
    std::size_t _markCount;
    // Every label once: the marks point into it.
    std::unordered_set<std::string> _labels;
    TempoMap _tempo;
    std::size_t _tapDrops;
    bool _fullSaid;
    bool _behindSaid;
    std::function<void(const std::string&)> _tell;
};
