#include "JackTestServer.h"

#include <jack/jack.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {

jack_client_t* openClient()
{
    jack_status_t status;
    return jack_client_open(
        JackTestServer::uniqueClientName("query").c_str(), JackNoStartServer, &status);
}

std::vector<std::string> names(const char** list)
{
    std::vector<std::string> result;
    for (const char** p = list; p != nullptr && *p != nullptr; ++p)
        result.emplace_back(*p);
    jack_free(list);
    return result;
}

} // namespace

bool JackTestServer::running()
{
    jack_client_t* client = openClient();
    if (client == nullptr)
        return false;
    jack_client_close(client);
    return true;
}

bool JackTestServer::required()
{
    const char* value = std::getenv("PALLOMEX_REQUIRE_SERVICES");
    return value != nullptr && std::string(value) == "1";
}

bool JackTestServer::alsaSequencerPresent()
{
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
}

std::vector<std::string> JackTestServer::midiPorts(bool sources)
{
    jack_client_t* client = openClient();
    if (client == nullptr)
        return {};
    std::vector<std::string> result = names(jack_get_ports(
        client, nullptr, JACK_DEFAULT_MIDI_TYPE, sources ? JackPortIsOutput : JackPortIsInput));
    jack_client_close(client);
    return result;
}

std::vector<std::string> JackTestServer::connections(const std::string& port)
{
    jack_client_t* client = openClient();
    if (client == nullptr)
        return {};
    std::vector<std::string> result;
    if (jack_port_t* handle = jack_port_by_name(client, port.c_str()))
        result = names(jack_port_get_all_connections(client, handle));
    jack_client_close(client);
    return result;
}

bool JackTestServer::connect(const std::string& source, const std::string& sink)
{
    jack_client_t* client = openClient();
    if (client == nullptr)
        return false;
    const int result = jack_connect(client, source.c_str(), sink.c_str());
    jack_client_close(client);
    return result == 0;
}

std::uint32_t JackTestServer::bufferSize()
{
    jack_client_t* client = openClient();
    if (client == nullptr)
        return 0;
    const std::uint32_t frames = jack_get_buffer_size(client);
    jack_client_close(client);
    return frames;
}

std::string JackTestServer::uniqueClientName(const std::string& role)
{
    static std::atomic<int> counter { 0 };
    return "pmxtest-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + role;
}

namespace {

std::atomic<int> s_xruns { 0 };
// One watching client for the process (test thread only), closed at exit by the server's
// cleanup unless closeWatcher() closes it first.
jack_client_t* s_watcher = nullptr;

} // namespace

int JackTestServer::xruns()
{
    if (s_watcher == nullptr) {
        s_watcher = openClient();
        if (s_watcher != nullptr) {
            jack_set_xrun_callback(
                s_watcher,
                [](void*) {
                    ++s_xruns;
                    return 0;
                },
                nullptr);
            jack_activate(s_watcher);
        }
    }
    return s_xruns.load();
}

void JackTestServer::closeWatcher()
{
    if (s_watcher != nullptr)
        jack_client_close(s_watcher);
    s_watcher = nullptr;
}
