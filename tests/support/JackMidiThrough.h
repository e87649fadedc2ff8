#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

struct _jack_client;
struct _jack_port;

// A stand-in for a MIDI through port on the test JACK server (as a bridge shows the ALSA kernel's
// "Midi Through"): one client with an input and an output port of the same name that sends every
// message it receives straight back out, in the same cycle. Counts what it echoed.
// Threads: JACK's process thread echoes and counts (no print, allocation or lock); the test
// thread reads the count.
class JackMidiThrough {
public:
    explicit JackMidiThrough(const std::string& portName = "Midi Through Port-0");
    ~JackMidiThrough();

    // Full names ("client:port"): the port that sends (what an input connects to) and the port
    // that receives (what an output connects to).
    const std::string& sourceName() const { return _sourceName; }
    const std::string& sinkName() const { return _sinkName; }
    std::size_t echoed() const { return _echoed.load(); }

private:
    static int process(std::uint32_t frames, void* through);

    _jack_client* _client;
    _jack_port* _in;
    _jack_port* _out;
    std::string _sourceName;
    std::string _sinkName;
    std::atomic<std::size_t> _echoed;
};
