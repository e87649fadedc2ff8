#pragma once

#include "midi/ChordSink.h"
#include "midi/MidiClock.h"
#include "midi/MidiSender.h"

#include <cstdint>

#include <string>
#include <vector>

// Stand-ins for the stages around the one under test: an output that records every message
// (and can refuse them, as a full port queue does), a chord stage that records each call, and a
// clock the test sets.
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
// "silence 1".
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
