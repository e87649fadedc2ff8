#pragma once

#include "midi/JackMidiBuffer.h"
#include "midi/MidiRing.h"

#include <jack/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The MIDI engine's one JACK client: its input and its output port live in one process cycle,
// so a chord leaves in the same cycle as the hit that played it, at the hit's frame.
// Threads (midi/Threads.h): [GUI] opens, registers, connects, flushes and closes. [JACK] the
// process thread runs the cycle: the cycle handler first (what the GUI queued for the MIDI side),
// then each incoming message to the message handler, and what they send goes into the cycle's own
// output at the hit's frame; what does not fit goes out in the next cycle. Another thread's send
// (only while no cycle runs the MIDI side, or a stray one) goes through a lock-free queue that the
// cycle drains. Nothing in the cycle allocates, prints, locks or waits, save what the handlers do.
class JackMidiClient {
public:
    // [JACK] At the start of every cycle.
    using Cycle = void (*)(void* user);
    // [JACK] One incoming message and the seconds since the one before.
    using Handler
        = void (*)(void* user, double delta, const unsigned char* bytes, std::size_t size);

    JackMidiClient();
    // Closes the client (see close()).
    ~JackMidiClient();

    // GUI thread: a client under this name (JACK may suffix it), never starting a server. False,
    // with JACK's reason, when no server answers.
    bool open(const char* name, std::string& error);
    // GUI thread, before activate().
    void handler(Cycle cycle, Handler handler, void* user);
    // GUI thread: registers our input (a sink) or output (a source) port.
    bool registerPort(bool input, const char* name);
    bool activate();
    // GUI thread: full names of the server's MIDI ports, in its order: sources (what an input
    // connects to) or sinks.
    std::vector<std::string> ports(bool sources) const;
    bool isOwnPort(const std::string& name) const;
    // GUI thread: connects the other port to our input, or our output to the other port.
    bool connect(bool input, const std::string& other);
    // GUI thread: undoes connect().
    bool disconnect(bool input, const std::string& other);
    // Any thread: ports registered or removed on the server since open() (a thread of libjack's
    // own counts them up); the GUI thread rescans when it changes.
    std::uint64_t portChanges() const { return _portChanges.load(); }
    // GUI thread: waits, bounded, until count more cycles have run.
    void waitCycles(int count);
    // Any thread (see the class comment). False when the message was lost because every queue
    // was full; without an output port or a server nothing can be lost on the way, and that is
    // true.
    bool send(const unsigned char* bytes, std::size_t size);
    // [JACK] The server's frame of the message handled now (the cycle's first frame between
    // messages), counted in 64 bits from the client's first cycle; elsewhere the last cycle's end.
    std::uint64_t now() const;
    double sampleRate() const { return _sampleRate; }
    // Any thread: the server shut down or threw the client out; no cycle runs any more.
    bool stopped() const { return _stopped.load(); }
    // Any thread: cycles run the MIDI side: the client is active and its server has not gone,
    // or a cycle is still under way.
    bool running() const;
    // Any thread: a cycle is under way now.
    bool inCycle() const { return _inCycle.load(std::memory_order_seq_cst); }
    // Any thread: a server without real-time scheduling, whose cycle asked for it itself and was
    // refused.
    bool priorityRefused() const { return _priorityRefused.load(); }
    // Messages lost so far because the queues were full.
    std::size_t dropped() const { return _dropped.load(); }
    // GUI thread: waits, bounded, until every message sent so far has left in a cycle.
    void flush();
    // GUI thread: deactivates and closes; after it no cycle runs and sends are dropped.
    void close();

private:
    static int processCallback(std::uint32_t frames, void* self);
    static void shutdownCallback(JackStatus code, const char* reason, void* self);
    static void portRegistrationCallback(std::uint32_t port, int registered, void* self);
    void process(std::uint32_t frames);
    void dispatch(std::uint32_t frame, const unsigned char* bytes, std::size_t size);
    // Process thread: into this cycle's output at the frame given, or the overflow; false when
    // the overflow is full too.
    bool write(std::uint32_t frame, const unsigned char* bytes, std::size_t size);
    // Process thread: moves queued messages into this cycle's output while they fit.
    void drain(MidiRing& ring);

    _jack_client* _client;
    std::atomic<_jack_port*> _input;
    std::atomic<_jack_port*> _output;
    Cycle _cycle;
    Handler _handler;
    void* _user;
    // Other threads' sends, drained by the cycle.
    MidiRing _sends;
    // Process thread only: what did not fit in a cycle's output.
    MidiRing _overflow;
    // Process thread only: the cycle's output buffer, its length and the last frame written.
    JackMidiBuffer _out;
    std::uint32_t _frames;
    std::uint32_t _cursor;
    std::uint32_t _lastInputFrame;
    // The server's 32-bit frame counter of this cycle's start, made 64 bits; and the cycle's end,
    // for readers outside a cycle.
    std::uint64_t _cycleStart;
    std::atomic<std::uint64_t> _cycleEnd;
    bool _anyCycle;
    bool _anyInput;
    double _sampleRate;
    // Whether the server runs its cycles at real-time priority; where not, the first cycle asks
    // for it (the GUI's software rendering would starve a normal thread).
    bool _realtime;
    bool _priorityAsked;
    std::atomic<bool> _priorityRefused;
    std::atomic<bool> _active;
    std::atomic<bool> _stopped;
    std::atomic<bool> _inCycle;
    std::atomic<std::size_t> _dropped;
    std::atomic<std::uint64_t> _cycles;
    std::atomic<std::uint64_t> _portChanges;
};
