#pragma once

#include "midi/MidiRing.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct _jack_client;
struct _jack_port;

// The soak's pad controller: one MIDI output port ("MPD Soak") on the server JACK_DEFAULT_SERVER
// names, fed from the driver's thread.
// Threads: the driver's thread sends into a lock-free ring; JACK's process thread writes what it
// holds into the cycle's output and keeps what does not fit for the next cycle. On a server that
// does not run real-time its first cycle asks for real-time priority, as the program's does, so
// that the driver's own lateness does not stand in the way of the paths it measures. Nothing in
// the cycle prints, allocates or waits.
class SoakSource {
public:
    explicit SoakSource(const std::string& portName);
    ~SoakSource();

    const std::string& fullName() const { return _fullName; }
    // Driver thread: one whole message. Waits, bounded, while the ring is full; false when it
    // stayed full, with why in why().
    bool send(const unsigned char* bytes, std::size_t size);
    bool send(std::initializer_list<unsigned char> bytes)
    {
        return send(bytes.begin(), bytes.size());
    }
    // What stopped the port: the server shut the client down (with its reason), or no cycle ran.
    std::string why() const;
    std::uint64_t cycles() const { return _cycles.load(); }
    // Whether the server runs real-time, or this client's cycle got real-time priority itself.
    bool realtime() const { return _realtime || _priorityGot.load(); }
    // When the server reported its late cycles (the first few thousand), on the steady clock.
    std::vector<std::chrono::steady_clock::time_point> lateCycles() const;

private:
    static int process(std::uint32_t frames, void* source);
    static void shutdown(int code, const char* reason, void* source);
    static int xrun(void* source);

    _jack_client* _client;
    _jack_port* _port;
    MidiRing _ring;
    std::string _fullName;
    bool _realtime;
    bool _priorityAsked;
    std::atomic<bool> _priorityGot;
    std::atomic<std::uint64_t> _cycles;
    std::atomic<bool> _shutDown;
    // libjack's notification thread writes, the driver's thread reads up to the count.
    std::array<std::chrono::steady_clock::time_point, 4096> _late;
    std::atomic<std::size_t> _lateCount;
    // Written once by libjack's thread before _shutDown is set.
    char _reason[256];
};
