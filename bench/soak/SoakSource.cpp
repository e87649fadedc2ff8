/*
 * Carries messages from a sending thread to a JACK output port through one ring: send() pushes at
 * one end, process() drains the other once a cycle. The shutdown and xrun callbacks only leave
 * notes behind, which send(), why() and lateCycles() read from the sending side. Flags and counts
 * are atomic, and each is set after the data it announces. The constructor leaves the client
 * active, so cycles run from then until the destructor.
 */
#include "SoakSource.h"

#include "midi/JackMidiBuffer.h"
#include "midi/RealtimePriority.h"

#include <jack/jack.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

// About 50,000 hits of three short messages: a flood at the sender's full rate waits on it.
constexpr std::size_t RING_BYTES = 1 << 20;
// How long a full ring is waited for before the port counts as stalled.
constexpr auto STALL = std::chrono::seconds(5);

} // namespace

SoakSource::SoakSource(const std::string& portName)
    : _client(nullptr)
    , _port(nullptr)
    , _ring(RING_BYTES)
    , _realtime(false)
    , _priorityAsked(false)
    , _priorityGot(false)
    , _cycles(0)
    , _shutDown(false)
    , _late {}
    , _lateCount(0)
    , _reason {}
{
    jack_status_t status;
    _client = jack_client_open("soak-controller", JackNoStartServer, &status);
    if (_client == nullptr)
        throw std::runtime_error("no JACK server for the soak's controller");
    _realtime = jack_is_realtime(_client) != 0;
    _port = jack_port_register(
        _client, portName.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    // Callbacks go in before jack_activate(), since cycles may start as soon as it is called.
    jack_set_process_callback(_client, &SoakSource::process, this);
    jack_set_xrun_callback(_client, &SoakSource::xrun, this);
    jack_on_info_shutdown(
        _client,
        [](jack_status_t code, const char* reason, void* self) {
            shutdown(static_cast<int>(code), reason, self);
        },
        this);
    jack_activate(_client);
    // JACK may alter a client name that is already taken, so the name is asked for rather than
    // assumed.
    _fullName = std::string(jack_get_client_name(_client)) + ":" + portName;
}

SoakSource::~SoakSource()
{
    // A client the server has shut down is no longer active, but must still be closed to free it.
    if (!_shutDown)
        jack_deactivate(_client);
    jack_client_close(_client);
}

bool SoakSource::send(const unsigned char* bytes, std::size_t size)
{
    const auto deadline = std::chrono::steady_clock::now() + STALL;
    while (!_ring.push(0, bytes, size)) {
        // Checked at every retry, so a shutdown ends the wait at once instead of after the full
        // STALL.
        if (_shutDown || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

std::string SoakSource::why() const
{
    if (_shutDown)
        return std::string("the server shut the controller's client down: ") + _reason;
    return "the server ran no cycle for the controller's client for "
        + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(STALL).count()) + " s ("
        + std::to_string(_cycles.load()) + " cycles before)";
}

int SoakSource::process(std::uint32_t frames, void* source)
{
    auto* self = static_cast<SoakSource*>(source);
    if (!self->_priorityAsked) {
        self->_priorityAsked = true;
        if (!self->_realtime && RealtimePriority::request())
            self->_priorityGot = true;
    }
    JackMidiBuffer out;
    out.start(jack_port_get_buffer(self->_port, frames));
    MidiRing::Message message;
    // A message is popped only after the write accepts it, so one that does not fit stays at the
    // head and order holds. All go out at frame 0.
    while (self->_ring.front(message) && out.write(0, message.bytes, message.size))
        self->_ring.pop();
    self->_cycles.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

void SoakSource::shutdown(int, const char* reason, void* source)
{
    auto* self = static_cast<SoakSource*>(source);
    // Copying one byte less than the array keeps the final zero from the constructor, so a long
    // reason is cut but still terminated.
    std::strncpy(self->_reason, reason != nullptr ? reason : "", sizeof self->_reason - 1);
    self->_shutDown = true;
}

int SoakSource::xrun(void* source)
{
    auto* self = static_cast<SoakSource*>(source);
    const std::size_t n = self->_lateCount.load(std::memory_order_relaxed);
    if (n < self->_late.size()) {
        self->_late[n] = std::chrono::steady_clock::now();
        // Release publishes the entry before the count: with n = 2, slot 2 is filled, then the
        // count becomes 3. Once the array is full, later times are dropped.
        self->_lateCount.store(n + 1, std::memory_order_release);
    }
    return 0;
}

std::vector<std::chrono::steady_clock::time_point> SoakSource::lateCycles() const
{
    const std::size_t n = _lateCount.load(std::memory_order_acquire);
    return { _late.begin(), _late.begin() + static_cast<long>(n) };
}
