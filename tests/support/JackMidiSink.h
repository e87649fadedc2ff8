#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class JackMidiSource;
class RtMidiIn;

// A stand-in synthesiser on the test JACK server: one MIDI input port under a private client name
// that records every message with the time it arrived. Waits are bounded.
// Threads: RtMidi's JACK thread records; the test thread reads and waits.
class JackMidiSink {
public:
    using Bytes = std::vector<unsigned char>;
    struct Message {
        Bytes bytes;
        std::chrono::steady_clock::time_point time;
    };
    static constexpr std::chrono::milliseconds WAIT { 3000 };

    explicit JackMidiSink(const std::string& portName = "FLUID Synth");
    ~JackMidiSink();

    const std::string& fullName() const { return _fullName; }
    std::vector<Message> messages() const;
    // Waits until at least count messages have arrived; false on timeout.
    bool waitForCount(std::size_t count, std::chrono::milliseconds timeout = WAIT);
    // Waits for a message equal to marker, then hands back the bytes of everything before it and
    // forgets everything up to and including it. Empty plus false on timeout.
    bool takeUntil(
        const Bytes& marker, std::vector<Bytes>& before, std::chrono::milliseconds timeout = WAIT);
    void clear();
    // Once the path from source to this sink is connected: sends probes until they come through
    // whole and on time three times in a row, then forgets everything. The first JACK cycles of
    // fresh clients can run late (under a sanitizer above all), and JACK then drops or repeats
    // messages.
    bool warmUp(JackMidiSource& source);

private:
    static void record(double delta, std::vector<unsigned char>* bytes, void* sink);

    std::unique_ptr<RtMidiIn> _in;
    std::string _fullName;
    mutable std::mutex _mutex;
    std::condition_variable _arrived;
    std::vector<Message> _messages;
};
