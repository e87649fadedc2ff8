#pragma once

#include "midi/MidiRing.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

struct _jack_client;
struct _jack_port;

// The soak's synthesiser for one path: a client of its own with one MIDI input port, the
// program's ("FLUID Soak") or the reference forwarder's. A client each, so that one path's late
// client cannot hold up the other path's recording (a client with both ports waits for both
// paths in every cycle). On a server that does not run real-time its first cycle asks for
// real-time priority, as the program's does: at normal priority the recorders were the late
// clients the server named in the cycles where only one path lost.
// Threads: JACK's process thread copies each message into a preallocated lock-free ring; the
// driver's thread takes what arrived.
class SoakRecorder {
public:
    struct Message {
        bool reference;
        std::vector<unsigned char> bytes;
    };

    SoakRecorder(const std::string& portName, bool reference);
    ~SoakRecorder();

    const std::string& fullName() const { return _fullName; }
    // Driver thread: appends everything that has arrived, in arrival order.
    void take(std::vector<Message>& into);
    // Messages the ring had no room for (the driver took too slowly).
    std::size_t overflows() const { return _overflows.load(); }

private:
    static int process(std::uint32_t frames, void* recorder);

    _jack_client* _client;
    _jack_port* _port;
    MidiRing _ring;
    std::string _fullName;
    bool _reference;
    bool _realtime;
    bool _priorityAsked;
    std::atomic<std::size_t> _overflows;
};
