#pragma once

#include <jack/ringbuffer.h>

#include <cstdint>
#include <string>
#include <vector>

struct _jack_client;
struct _jack_port;

// A stand-in pad controller on the test JACK server: one MIDI output port under a private client
// name. Its full name ("client:port") is what the engine's input lists.
// Threads: the test thread sends into a preallocated lock-free ring; JACK's process thread writes
// what it holds into the cycle's output, keeping what does not fit for the next cycle, and does
// nothing else (no print, allocation or lock).
class JackMidiSource {
public:
    explicit JackMidiSource(const std::string& portName = "MPD Pads");
    ~JackMidiSource();

    const std::string& fullName() const { return _fullName; }
    // Test thread: one whole message (any length: system exclusive too). Waits, bounded, while
    // the ring is full; false when it stayed full (the server runs no cycle for this client).
    bool send(const std::vector<unsigned char>& bytes);

private:
    static int process(std::uint32_t frames, void* source);

    _jack_client* _client;
    _jack_port* _port;
    jack_ringbuffer_t* _ring;
    // Process thread only: a message taken from the ring that did not fit in the last cycle.
    std::vector<unsigned char> _held;
    std::uint32_t _heldSize;
    std::string _fullName;
};
