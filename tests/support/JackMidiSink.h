#pragma once

#include <jack/ringbuffer.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class JackMidiSource;
struct _jack_client;
struct _jack_port;

// A stand-in synthesiser on the test JACK server: one MIDI input port under a private client name
// that records every message with the frame it arrived at. Waits are bounded.
// Threads: JACK's process thread copies each message into a preallocated lock-free ring and does
// nothing else (no print, allocation or lock: a stalled cycle would lose or double messages and
// the tests would blame the program); the test thread drains the ring, reads and waits.
class JackMidiSink {
public:
    using Bytes = std::vector<unsigned char>;
    struct Message {
        Bytes bytes;
        // JACK's frame time at arrival: the cycle's first frame plus the message's offset.
        std::uint32_t frame;
    };
    static constexpr std::chrono::milliseconds WAIT { 3000 };

    explicit JackMidiSink(const std::string& portName = "FLUID Synth");
    ~JackMidiSink();

    const std::string& fullName() const { return _fullName; }
    std::vector<Message> messages();
    // Waits until at least count messages have arrived; false on timeout.
    bool waitForCount(std::size_t count, std::chrono::milliseconds timeout = WAIT);
    // Waits for a message equal to marker, then hands back the bytes of everything before it and
    // forgets everything up to and including it. Empty plus false on timeout.
    bool takeUntil(
        const Bytes& marker, std::vector<Bytes>& before, std::chrono::milliseconds timeout = WAIT);
    void clear();
    // Everything that has arrived, forgotten here (for long runs).
    std::vector<Message> take();
    // Once the path from source to this sink is connected: sends probes until they come through
    // whole and on time three times in a row, then forgets everything. The first JACK cycles of
    // fresh clients can run late (under a sanitizer above all), and JACK then drops or repeats
    // messages.
    bool warmUp(JackMidiSource& source);
    // The server's clock (microseconds, jack_get_time()) at a recent frame time.
    std::uint64_t microsecondsAt(std::uint32_t frame) const;
    // Messages the ring had no room for (the test thread drained too slowly).
    std::size_t overflows() const { return _overflows.load(); }
    // Frames no cycle of the server covered, as [first, end) spans: a cycle that ran late can
    // make the server's count jump, and whatever was due in a span comes at the next cycle's first
    // frame. Since the sink started.
    struct Span {
        std::uint32_t first;
        std::uint32_t end;
    };
    std::vector<Span> skipped();

private:
    static int process(std::uint32_t frames, void* sink);
    // Test thread, under _mutex: moves what the ring holds into _messages.
    void drain();
    // Drains and tests until the condition holds or the time is up.
    template <typename Condition>
    bool waitUntil(Condition condition, std::chrono::milliseconds timeout);

    _jack_client* _client;
    _jack_port* _port;
    jack_ringbuffer_t* _ring;
    std::string _fullName;
    std::atomic<std::size_t> _overflows;
    std::mutex _mutex;
    std::vector<Message> _messages;
    std::vector<Span> _skipped;
    // Process thread only: where the next cycle should start.
    std::uint32_t _nextStart;
    bool _anyCycle;
};
