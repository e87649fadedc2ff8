#pragma once

// An engine with no MIDI system behind it whose output the test records, with a running count
// of the notes each message leaves sounding, and a note tracker on it as the pads would have.

#include "midi/MidiEngine.h"
#include "midi/MidiEvent.h"
#include "midi/NoteTracker.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace selecttest {

using Bytes = std::vector<unsigned char>;

class RecordedEngine {
public:
    RecordedEngine()
    {
        // No test JACK server is reached: the engine runs without MIDI and only the hook sees.
        setenv("JACK_DEFAULT_SERVER", ("pmx-none-" + std::to_string(getpid())).c_str(), 1);
        _engine = std::make_unique<MidiEngine>();
        _engine->sendHook([this](const MidiEvent& event) { record(event.message()); });
        _tracker = std::make_unique<NoteTracker>(_engine->output());
    }
    ~RecordedEngine() { _tracker.reset(); }

    MidiEngine& engine() { return *_engine; }
    NoteTracker& tracker() { return *_tracker; }
    // Everything sent since the last take().
    std::vector<Bytes> take()
    {
        std::vector<Bytes> sent;
        sent.swap(_sent);
        return sent;
    }
    // Notes sounding on channel 1 after everything sent so far.
    std::vector<int> sounding() const
    {
        std::vector<int> notes;
        for (int n = 0; n < 128; ++n)
            if (_sounding[n] > 0)
                notes.push_back(n);
        return notes;
    }

private:
    void record(const Bytes& bytes)
    {
        _sent.push_back(bytes);
        if (bytes.size() < 3 || (bytes[0] & 0x0F) != 0)
            return;
        const int kind = bytes[0] & 0xF0;
        if (kind == 0x90 && bytes[2] > 0) {
            EXPECT_EQ(_sounding[bytes[1]], 0) << "a second note-on for " << int(bytes[1]);
            ++_sounding[bytes[1]];
        } else if (kind == 0x80 || kind == 0x90) {
            EXPECT_GT(_sounding[bytes[1]], 0) << "a note-off for silent " << int(bytes[1]);
            if (_sounding[bytes[1]] > 0)
                --_sounding[bytes[1]];
        }
    }

    std::unique_ptr<MidiEngine> _engine;
    std::unique_ptr<NoteTracker> _tracker;
    std::vector<Bytes> _sent;
    std::array<int, 128> _sounding {};
};

inline std::vector<Bytes> noteOns(const std::vector<int>& notes)
{
    std::vector<Bytes> out;
    for (int n : notes)
        out.push_back({ 0x90, static_cast<unsigned char>(n), 100 });
    return out;
}

inline std::vector<Bytes> noteOffs(const std::vector<int>& notes)
{
    std::vector<Bytes> out;
    for (int n : notes)
        out.push_back({ 0x80, static_cast<unsigned char>(n), 0 });
    return out;
}

} // namespace selecttest
