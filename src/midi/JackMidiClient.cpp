#include "midi/JackMidiClient.h"

#include "midi/RealtimePriority.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Room for some twenty thousand short messages from the GUI thread, and for the output of a
// flood of hits (each hit's chord is several messages, more than a cycle's buffer carries).
constexpr std::size_t SEND_BYTES = 1 << 18;
constexpr std::size_t OVERFLOW_BYTES = 1 << 23;

// The client whose cycle runs on this thread now: its sends go straight into the cycle's output.
thread_local JackMidiClient* t_inCycle = nullptr;
// Process thread: the frame of the incoming message being handled, where its notes go.
thread_local std::uint32_t t_eventFrame = 0;

void quiet(const char*) { }
void toStderr(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
}

} // namespace

JackMidiClient::JackMidiClient()
    : _client(nullptr)
    , _input(nullptr)
    , _output(nullptr)
    , _cycle(nullptr)
    , _handler(nullptr)
    , _user(nullptr)
    , _sends(SEND_BYTES)
    , _overflow(OVERFLOW_BYTES)
    , _frames(0)
    , _cursor(0)
    , _lastInputFrame(0)
    , _cycleStart(0)
    , _cycleEnd(0)
    , _anyCycle(false)
    , _anyInput(false)
    , _sampleRate(48000.0)
    , _realtime(true)
    , _priorityAsked(false)
    , _priorityRefused(false)
    , _active(false)
    , _stopped(false)
    , _inCycle(false)
    , _dropped(0)
    , _cycles(0)
    , _portChanges(0)
{
}

JackMidiClient::~JackMidiClient()
{
    close();
}

bool JackMidiClient::open(const char* name, std::string& error)
{
    // libjack complains on stderr when no server answers; the engine says it in its own words.
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    jack_status_t status;
    _client = jack_client_open(name, JackNoStartServer, &status);
    jack_set_error_function(toStderr);
    jack_set_info_function(toStderr);
    if (_client == nullptr) {
        error = (status & JackServerFailed) ? "no JACK server is running"
                                            : "the JACK server refused the client";
        return false;
    }
    _sampleRate = jack_get_sample_rate(_client);
    _realtime = jack_is_realtime(_client) != 0;
    jack_set_process_callback(_client, &JackMidiClient::processCallback, this);
    jack_on_info_shutdown(_client, &JackMidiClient::shutdownCallback, this);
    jack_set_port_registration_callback(_client, &JackMidiClient::portRegistrationCallback, this);
    return true;
}

void JackMidiClient::handler(Cycle cycle, Handler handler, void* user)
{
    _cycle = cycle;
    _handler = handler;
    _user = user;
}

bool JackMidiClient::running() const
{
    return (_active.load() && !_stopped.load()) || _inCycle.load(std::memory_order_seq_cst);
}

bool JackMidiClient::registerPort(bool input, const char* name)
{
    if (_client == nullptr)
        return false;
    jack_port_t* port = jack_port_register(
        _client, name, JACK_DEFAULT_MIDI_TYPE, input ? JackPortIsInput : JackPortIsOutput, 0);
    (input ? _input : _output).store(port);
    return port != nullptr;
}

bool JackMidiClient::activate()
{
    if (_client == nullptr || jack_activate(_client) != 0)
        return false;
    _active = true;
    return true;
}

std::vector<std::string> JackMidiClient::ports(bool sources) const
{
    std::vector<std::string> result;
    if (_client == nullptr || _stopped)
        return result;
    const char** list = jack_get_ports(
        _client, nullptr, JACK_DEFAULT_MIDI_TYPE, sources ? JackPortIsOutput : JackPortIsInput);
    for (const char** p = list; p != nullptr && *p != nullptr; ++p)
        result.emplace_back(*p);
    jack_free(list);
    return result;
}

bool JackMidiClient::isOwnPort(const std::string& name) const
{
    if (_client == nullptr)
        return false;
    jack_port_t* port = jack_port_by_name(_client, name.c_str());
    return port != nullptr && jack_port_is_mine(_client, port);
}

bool JackMidiClient::connect(bool input, const std::string& other)
{
    jack_port_t* own = (input ? _input : _output).load();
    if (_client == nullptr || own == nullptr)
        return false;
    const char* ours = jack_port_name(own);
    const int result = input ? jack_connect(_client, other.c_str(), ours)
                             : jack_connect(_client, ours, other.c_str());
    return result == 0 || result == EEXIST;
}

bool JackMidiClient::disconnect(bool input, const std::string& other)
{
    jack_port_t* own = (input ? _input : _output).load();
    if (_client == nullptr || own == nullptr || _stopped)
        return false;
    const char* ours = jack_port_name(own);
    return (input ? jack_disconnect(_client, other.c_str(), ours)
                  : jack_disconnect(_client, ours, other.c_str()))
        == 0;
}

void JackMidiClient::waitCycles(int count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    const std::uint64_t target = _cycles.load() + static_cast<std::uint64_t>(count);
    while (_active && !_stopped && _cycles.load() < target
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
}

bool JackMidiClient::send(const unsigned char* bytes, std::size_t size)
{
    if (size == 0)
        return true;
    if (t_inCycle == this)
        return write(t_eventFrame, bytes, size);
    if (_stopped || !_active || _output.load() == nullptr)
        return true;
    if (!_sends.push(0, bytes, size)) {
        ++_dropped;
        return false;
    }
    return true;
}

std::uint64_t JackMidiClient::now() const
{
    if (t_inCycle == this)
        return _cycleStart + t_eventFrame;
    return _cycleEnd.load(std::memory_order_acquire);
}

void JackMidiClient::flush()
{
    if (_client == nullptr)
        return;
    // A cycle at least every few periods while the server runs; a stalled one is not waited for
    // longer than a second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    auto waitCycle = [&] {
        const std::uint64_t start = _cycles.load();
        while (_cycles.load() == start && !_stopped && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    };
    while (_active && !_stopped && !_sends.empty() && std::chrono::steady_clock::now() < deadline)
        waitCycle();
    // The cycle that drained the queue may have overflowed into the next ones.
    for (int i = 0; i < 3 && _active && !_stopped; ++i)
        waitCycle();
}

void JackMidiClient::close()
{
    if (_client == nullptr)
        return;
    // After a shutdown the server is gone: closing only frees what libjack holds.
    if (_active && !_stopped)
        jack_deactivate(_client);
    _active = false;
    jack_client_close(_client);
    _client = nullptr;
    _input = nullptr;
    _output = nullptr;
}

int JackMidiClient::processCallback(std::uint32_t frames, void* self)
{
    static_cast<JackMidiClient*>(self)->process(frames);
    return 0;
}

void JackMidiClient::shutdownCallback(JackStatus, const char*, void* self)
{
    // A thread of libjack's own: only the flag; the GUI thread tells the player.
    static_cast<JackMidiClient*>(self)->_stopped = true;
}

void JackMidiClient::portRegistrationCallback(std::uint32_t, int, void* self)
{
    // libjack's notification thread: only the count; the GUI thread looks at the ports.
    static_cast<JackMidiClient*>(self)->_portChanges.fetch_add(1);
}

void JackMidiClient::process(std::uint32_t frames)
{
    // Sequentially consistent with the engine's closing flag: a closing GUI either sees this cycle
    // under way or the cycle sees the flag.
    _inCycle.store(true, std::memory_order_seq_cst);
    t_inCycle = this;
    if (!_priorityAsked) {
        _priorityAsked = true;
        if (!_realtime && !RealtimePriority::request())
            _priorityRefused = true;
    }
    // The server's frame counter wraps at 32 bits; the MIDI side counts on in 64.
    const std::uint32_t first = jack_last_frame_time(_client);
    if (!_anyCycle) {
        _anyCycle = true;
        _cycleStart = first;
    } else {
        _cycleStart += static_cast<std::uint32_t>(first - static_cast<std::uint32_t>(_cycleStart));
    }
    jack_port_t* input = _input.load(std::memory_order_acquire);
    jack_port_t* output = _output.load(std::memory_order_acquire);
    _frames = frames;
    _cursor = 0;
    _out.start(output != nullptr ? jack_port_get_buffer(output, frames) : nullptr);
    if (_out.open()) {
        drain(_overflow);
        if (_overflow.empty())
            drain(_sends);
    }
    // What the GUI queued goes out at the start of the cycle, before this cycle's hits.
    t_eventFrame = 0;
    if (_cycle != nullptr)
        _cycle(_user);

    void* inBuffer = input != nullptr ? jack_port_get_buffer(input, frames) : nullptr;
    const std::uint32_t count = inBuffer != nullptr ? jack_midi_get_event_count(inBuffer) : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, inBuffer, i) != 0 || event.size == 0)
            continue;
        t_eventFrame = event.time;
        dispatch(first + event.time, event.buffer, event.size);
    }
    _out.start(nullptr);
    _cycleEnd.store(_cycleStart + frames, std::memory_order_release);
    t_inCycle = nullptr;
    _cycles.fetch_add(1, std::memory_order_release);
    _inCycle.store(false, std::memory_order_seq_cst);
}

void JackMidiClient::dispatch(std::uint32_t frame, const unsigned char* bytes, std::size_t size)
{
    const double delta
        = _anyInput ? static_cast<std::uint32_t>(frame - _lastInputFrame) / _sampleRate : 0.0;
    _anyInput = true;
    _lastInputFrame = frame;
    if (_handler != nullptr)
        _handler(_user, delta, bytes, size);
}

bool JackMidiClient::write(std::uint32_t frame, const unsigned char* bytes, std::size_t size)
{
    // No output port: nothing to lose.
    if (!_out.open())
        return true;
    // Once anything waits for the next cycle, everything after it waits too: order is kept.
    if (_overflow.empty()) {
        std::uint32_t at = frame > _cursor ? frame : _cursor;
        if (at >= _frames)
            at = _frames - 1;
        if (_out.write(at, bytes, size)) {
            _cursor = at;
            return true;
        }
    }
    if (_overflow.push(0, bytes, size))
        return true;
    ++_dropped;
    return false;
}

void JackMidiClient::drain(MidiRing& ring)
{
    MidiRing::Message message;
    while (ring.front(message)) {
        if (!_out.write(_cursor, message.bytes, message.size)) {
            // Larger than a whole cycle's buffer: it would hold up everything behind it.
            if (_out.count() != 0)
                return;
            ++_dropped;
        }
        ring.pop();
    }
}
