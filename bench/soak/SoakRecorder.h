#pragma once

#include "midi/MidiRing.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

struct _jack_client;
struct _jack_port;

// The soak's synthesiser: one client with two MIDI input ports, the program's ("FLUID Soak") and
// the reference forwarder's, recorded in the same cycle. A late cycle of the recorder then costs
// both paths alike; with a client each, whichever recorder the scheduler happened to leave
// behind lost its path's messages, and the comparison measured the recorders.
// Threads: JACK's process thread copies each message into a preallocated lock-free ring (on a
// server that does not run real-time its first cycle asks for real-time priority, as the
// program's does); the driver's thread takes what arrived.
class SoakRecorder {
public:
    enum Path { PROGRAM = 0, REFERENCE = 1 };
    struct Message {
        Path path;
        std::vector<unsigned char> bytes;
    };

    SoakRecorder(const std::string& programPort, const std::string& referencePort);
    ~SoakRecorder();

    const std::string& fullName(Path path) const { return _fullNames[path]; }
    // Driver thread: appends everything that has arrived, in arrival order.
    void take(std::vector<Message>& into);
    // Messages the ring had no room for (the driver took too slowly).
    std::size_t overflows() const { return _overflows.load(); }

private:
    static int process(std::uint32_t frames, void* recorder);

    _jack_client* _client;
    _jack_port* _ports[2];
    MidiRing _ring;
    std::string _fullNames[2];
    bool _realtime;
    bool _priorityAsked;
    std::atomic<std::size_t> _overflows;
};
