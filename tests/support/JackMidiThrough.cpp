/*
 * Echoes MIDI from a JACK input port to an output port of the same client. The constructor
 * registers both ports and the callback before activation, so process() finds them ready from its
 * first cycle; it copies the events across without a queue and adds to the count that echoed()
 * reads.
 */
#include "JackMidiThrough.h"

#include "JackTestServer.h"
#include "midi/JackMidiBuffer.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <stdexcept>

JackMidiThrough::JackMidiThrough(const std::string& portName)
    : _client(nullptr)
    , _in(nullptr)
    , _out(nullptr)
    , _echoed(0)
{
    const std::string name = JackTestServer::uniqueClientName("through");
    jack_status_t status;
    _client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (_client == nullptr)
        throw std::runtime_error("no JACK server for the test through port");
    // Two ports cannot share a name in one client: the directions tell them apart, as a bridge's
    // capture and playback sides do.
    const std::string in = portName + " (playback)", out = portName + " (capture)";
    _in = jack_port_register(_client, in.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    _out = jack_port_register(_client, out.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(_client, &JackMidiThrough::process, this);
    jack_activate(_client);
    // The name is asked back from JACK because the server may change the requested one to keep it
    // unique, and the full port names must match what other clients see.
    const std::string client = jack_get_client_name(_client);
    _sinkName = client + ":" + in;
    _sourceName = client + ":" + out;
}

JackMidiThrough::~JackMidiThrough()
{
    jack_deactivate(_client);
    jack_client_close(_client);
}

int JackMidiThrough::process(std::uint32_t frames, void* through)
{
    auto* self = static_cast<JackMidiThrough*>(through);
    void* in = jack_port_get_buffer(self->_in, frames);
    JackMidiBuffer out;
    out.start(jack_port_get_buffer(self->_out, frames));
    const std::uint32_t count = jack_midi_get_event_count(in);
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        // The event keeps its offset in the cycle, so one that came in at frame 300 goes out at
        // frame 300. Only events that the output accepted are counted.
        if (jack_midi_event_get(&event, in, i) == 0
            && out.write(event.time, event.buffer, event.size))
            ++self->_echoed;
    }
    return 0;
}
