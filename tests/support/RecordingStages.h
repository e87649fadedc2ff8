#pragma once

#include "midi/ChordSink.h"
#include "midi/MidiClock.h"
#include "midi/MidiSender.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Stand-ins for the stages around the one under test: an output that records every message
// (and can refuse them, as a full port queue does), one that records the time of each, a chord
// stage that records each call, and a clock the test moves.
namespace stages {

using Bytes = std::vector<unsigned char>;

// The MIDI side's time as the test sets it: frames at 48 kHz unless told otherwise.
class ManualClock : public MidiClock {
public:
    explicit ManualClock(double rate = 48000.0)
        : _rate(rate)
    {
    }
    std::uint64_t now() const override { return time; }
    double rate() const override { return _rate; }
    std::uint64_t time = 0;

private:
    double _rate;
};

// The MIDI side's time as the test sets it: a cycle from `time` to `end` (exclusive); moveTo()
// moves now() as JACK's cycle does, the wake asked for is kept. 48 kHz unless told.
class SteppingClock : public MidiClock {
public:
    std::uint64_t now() const override { return time; }
    double rate() const override { return units; }
    std::uint64_t cycleEnd() const override { return end; }
    void moveTo(std::uint64_t to) override
    {
        time = to < start ? start : (to >= end ? end - 1 : to);
        ++moves;
    }
    void wakeAt(std::uint64_t at) override { wake = at; }
    // A cycle of frames from first on.
    void cycle(std::uint64_t first, std::uint64_t frames)
    {
        start = time = first;
        end = first + frames;
    }

    std::uint64_t start = 0;
    std::uint64_t time = 0;
    std::uint64_t end = 1;
    std::uint64_t wake = UINT64_MAX;
    double units = 48000.0;
    std::size_t moves = 0;
};

// Every message with the clock's now() when it was sent.
class TimedSender : public MidiSender {
public:
    struct Message {
        std::uint64_t time;
        Bytes bytes;
        bool operator==(const Message&) const = default;
        // "1200: 90 3c 64", as a failed comparison prints it.
        friend void PrintTo(const Message& m, std::ostream* out)
        {
            *out << m.time << ":";
            const char* digits = "0123456789abcdef";
            for (unsigned char b : m.bytes)
                *out << ' ' << digits[b >> 4] << digits[b & 15];
        }
    };
    explicit TimedSender(const MidiClock& clock)
        : _clock(clock)
    {
    }
    bool send(const MidiEvent& event) override
    {
        ++count;
        if (record)
            sent.push_back({ _clock.now(), event.message() });
        return true;
    }
    std::vector<Message> sent;
    // Off: only counted (a test that counts allocations).
    bool record = true;
    std::size_t count = 0;

private:
    const MidiClock& _clock;
};

class RecordingSender : public MidiSender {
public:
    bool send(const MidiEvent& event) override
    {
        if (refuse)
            return false;
        sent.push_back(event.message());
        return true;
    }
    std::vector<Bytes> sent;
    bool refuse = false;
};

// Each call as one line: "sound 0 90/100: 60 64 67", "release 0 80", "release 2", "all",
// "silence 1", "on 0 90/100 60", "off 0 60".
class RecordingChords : public ChordSink {
public:
    void sound(
        unsigned int source, const MidiEvent& form, const int* notes, std::size_t count) override
    {
        std::string line = "sound " + std::to_string(source) + " " + hex(form.message()[0]) + "/"
            + (form.message().size() > 2 ? std::to_string(form.message()[2]) : "-") + ":";
        for (std::size_t i = 0; i < count; ++i)
            line += " " + std::to_string(notes[i]);
        calls.push_back(line);
        held[source] = true;
    }
    bool release(unsigned int source, const MidiEvent& form) override
    {
        calls.push_back("release " + std::to_string(source) + " " + hex(form.message()[0]));
        return take(source);
    }
    bool release(unsigned int source) override
    {
        calls.push_back("release " + std::to_string(source));
        return take(source);
    }
    void releaseAll() override { calls.push_back("all"); }
    void silence(bool send) override { calls.push_back("silence " + std::to_string(send)); }
    void soundNote(unsigned int source, const MidiEvent& form, int note) override
    {
        calls.push_back("on " + std::to_string(source) + " " + hex(form.message()[0]) + "/"
            + std::to_string(form.message()[2]) + " " + std::to_string(note));
        held[source] = true;
    }
    bool releaseNote(unsigned int source, int note) override
    {
        calls.push_back("off " + std::to_string(source) + " " + std::to_string(note));
        return true;
    }

    std::vector<std::string> calls;
    bool held[32] = {};

private:
    static std::string hex(unsigned char byte)
    {
        const char* digits = "0123456789abcdef";
        return { digits[byte >> 4], digits[byte & 15] };
    }
    bool take(unsigned int source)
    {
        const bool was = held[source];
        held[source] = false;
        return was;
    }
};

} // namespace stages
