// The soak's reference path: a plain JACK MIDI forwarder with no GUI and no lock. Every message
// that reaches its input leaves its output in the same cycle at the same frame; channel messages
// move to channel 16, so that its output and the program's can share one recorder. On a server
// that does not run real-time, its first cycle asks for real-time priority exactly as the
// program's does (SOAK_FORWARDER_NORMAL=1: it stays at normal priority), so that the two paths
// differ only in what runs in their cycles.
//
//   pallomex_forwarder [client name]     (runs until SIGINT or SIGTERM)
#include "midi/JackMidiBuffer.h"
#include "midi/RealtimePriority.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

jack_port_t* g_in = nullptr;
jack_port_t* g_out = nullptr;
std::atomic<bool> g_stop { false };
unsigned char g_scratch[1 << 16];
// Set before activation: whether the first cycle asks for real-time priority.
bool g_askPriority = false;

int process(jack_nframes_t frames, void*)
{
    if (g_askPriority) {
        g_askPriority = false;
        RealtimePriority::request();
    }
    void* in = jack_port_get_buffer(g_in, frames);
    JackMidiBuffer out;
    out.start(jack_port_get_buffer(g_out, frames));
    const std::uint32_t count = jack_midi_get_event_count(in);
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, in, i) != 0 || event.size == 0
            || event.size > sizeof g_scratch)
            continue;
        std::memcpy(g_scratch, event.buffer, event.size);
        if (g_scratch[0] >= 0x80 && g_scratch[0] < 0xF0)
            g_scratch[0] |= 0x0F;
        out.write(event.time, g_scratch, event.size);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* name = argc > 1 ? argv[1] : "forwarder";
    jack_status_t status;
    jack_client_t* client = jack_client_open(name, JackNoStartServer, &status);
    if (client == nullptr) {
        std::fprintf(stderr, "forwarder: no JACK server\n");
        return 2;
    }
    g_in = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    g_out = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    g_askPriority = !jack_is_realtime(client) && std::getenv("SOAK_FORWARDER_NORMAL") == nullptr;
    jack_set_process_callback(client, process, nullptr);
    std::signal(SIGINT, [](int) { g_stop = true; });
    std::signal(SIGTERM, [](int) { g_stop = true; });
    jack_activate(client);
    while (!g_stop)
        pause();
    jack_deactivate(client);
    jack_client_close(client);
    return 0;
}
