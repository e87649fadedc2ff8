/*
 * Feeds MIDI messages from a test into a JACK output port. send() puts a size and then the bytes
 * into the ring; process() takes whole messages out, through _held, and writes them at the first
 * frame of the cycle until the ring is empty or the output refuses one. The ring allows one writer
 * and one reader, so send() belongs to a single thread.
 */
#include "JackMidiSource.h"

#include "JackTestServer.h"
#include "midi/JackMidiBuffer.h"

#include <jack/jack.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

constexpr std::size_t RING_BYTES = 1 << 20;
// Also the size of _held, so a message that send() accepts fits there when process() reads it out
// of the ring.
constexpr std::size_t MAX_MESSAGE = 1 << 16;

} // namespace

JackMidiSource::JackMidiSource(const std::string& portName)
    : _client(nullptr)
    , _port(nullptr)
    , _ring(jack_ringbuffer_create(RING_BYTES))
    , _held(MAX_MESSAGE)
    , _heldSize(0)
{
    const std::string name = JackTestServer::uniqueClientName("source");
    jack_status_t status;
    _client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (_client == nullptr)
        throw std::runtime_error("no JACK server for the test source");
    _port = jack_port_register(
        _client, portName.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(_client, &JackMidiSource::process, this);
    jack_activate(_client);
    _fullName = std::string(jack_get_client_name(_client)) + ":" + portName;
}

JackMidiSource::~JackMidiSource()
{
    // Deactivating first ends the calls to process(), which uses the ring that is freed last.
    jack_deactivate(_client);
    jack_client_close(_client);
    jack_ringbuffer_free(_ring);
}

bool JackMidiSource::send(const std::vector<unsigned char>& bytes)
{
    const std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
    if (size == 0 || size > MAX_MESSAGE)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (jack_ringbuffer_write_space(_ring) < sizeof size + size
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop ends on room or on the deadline, and this tells which. Nothing has been written
    // yet, so a refused message leaves no partial record behind.
    if (jack_ringbuffer_write_space(_ring) < sizeof size + size)
        return false;
    jack_ringbuffer_write(_ring, reinterpret_cast<const char*>(&size), sizeof size);
    jack_ringbuffer_write(_ring, reinterpret_cast<const char*>(bytes.data()), size);
    return true;
}

int JackMidiSource::process(std::uint32_t frames, void* source)
{
    auto* self = static_cast<JackMidiSource*>(source);
    JackMidiBuffer out;
    out.start(jack_port_get_buffer(self->_port, frames));
    for (;;) {
        // A size other than 0 means that _held still carries a message the last cycle refused. It
        // goes out before the ring is read again, which keeps the messages in the order they were
        // sent.
        if (self->_heldSize == 0) {
            std::uint32_t size = 0;
            // The sender writes the size and then the bytes: take a message only when whole.
            if (jack_ringbuffer_read_space(self->_ring) < sizeof size)
                break;
            jack_ringbuffer_peek(self->_ring, reinterpret_cast<char*>(&size), sizeof size);
            if (jack_ringbuffer_read_space(self->_ring) < sizeof size + size)
                break;
            jack_ringbuffer_read_advance(self->_ring, sizeof size);
            jack_ringbuffer_read(self->_ring, reinterpret_cast<char*>(self->_held.data()), size);
            self->_heldSize = size;
        }
        if (!out.write(0, self->_held.data(), self->_heldSize))
            break;
        self->_heldSize = 0;
    }
    return 0;
}
