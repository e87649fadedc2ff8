/*
 * Takes in one path's MIDI on JACK's process thread and hands it to the driver's thread. The
 * callback pushes each event into the ring, and take() empties that ring into the caller's vector,
 * marking each message with the path it came by. A full ring costs the message and adds to the
 * overflow count, so the cycle never waits for the driver.
 */
#include "SoakRecorder.h"

#include "midi/RealtimePriority.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <stdexcept>

namespace {

// Room for about 400,000 short messages between two takes.
constexpr std::size_t RING_BYTES = 1 << 22;

} // namespace

SoakRecorder::SoakRecorder(const std::string& portName, bool reference)
    : _client(nullptr)
    , _port(nullptr)
    , _ring(RING_BYTES)
    , _reference(reference)
    , _realtime(false)
    , _priorityAsked(false)
    , _overflows(0)
{
    jack_status_t status;
    _client
        = jack_client_open(reference ? "soak-reference" : "soak-synth", JackNoStartServer, &status);
    if (_client == nullptr)
        throw std::runtime_error("no JACK server for the soak's recorder");
    _realtime = jack_is_realtime(_client) != 0;
    _port
        = jack_port_register(_client, portName.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    // The name is asked back from JACK, which may have altered a client name already in use.
    _fullName = std::string(jack_get_client_name(_client)) + ":" + portName;
    jack_set_process_callback(_client, &SoakRecorder::process, this);
    jack_activate(_client);
}

SoakRecorder::~SoakRecorder()
{
    jack_deactivate(_client);
    jack_client_close(_client);
}

int SoakRecorder::process(std::uint32_t frames, void* recorder)
{
    auto* self = static_cast<SoakRecorder*>(recorder);
    if (!self->_priorityAsked) {
        self->_priorityAsked = true;
        if (!self->_realtime)
            RealtimePriority::request();
    }
    void* buffer = jack_port_get_buffer(self->_port, frames);
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        // An event that cannot be fetched is skipped without counting as an overflow.
        if (jack_midi_event_get(&event, buffer, i) == 0
            && !self->_ring.push(0, event.buffer, event.size))
            ++self->_overflows;
    }
    return 0;
}

void SoakRecorder::take(std::vector<Message>& into)
{
    MidiRing::Message message;
    while (_ring.front(message)) {
        // The bytes are copied before pop() gives their room back to the ring.
        into.push_back({ _reference,
            std::vector<unsigned char>(message.bytes, message.bytes + message.size) });
        _ring.pop();
    }
}
