/*
 * Records client registrations on the JACK server as they happen, for a test to query afterwards.
 * JACK calls registration(), which appends a name and a time under the mutex; saw() and others()
 * search a copy taken by registered(), so the lock is held only for the copying and not for the
 * search.
 */
#include "JackClientWatch.h"

#include "JackTestServer.h"

#include <jack/jack.h>

#include <stdexcept>

JackClientWatch::JackClientWatch()
    : _client(nullptr)
{
    jack_status_t status;
    _client = jack_client_open(
        JackTestServer::uniqueClientName("watch").c_str(), JackNoStartServer, &status);
    if (_client == nullptr)
        throw std::runtime_error("no JACK server for the client watch");
    // JACK takes callbacks only on an inactive client, so this must come before jack_activate().
    jack_set_client_registration_callback(_client, &JackClientWatch::registration, this);
    jack_activate(_client);
}

JackClientWatch::~JackClientWatch()
{
    jack_deactivate(_client);
    jack_client_close(_client);
}

void JackClientWatch::registration(const char* name, int registered, void* watch)
{
    // JACK also calls this when a client leaves, with registered at 0.
    if (!registered || name == nullptr)
        return;
    auto* self = static_cast<JackClientWatch*>(watch);
    std::lock_guard<std::mutex> lock(self->_mutex);
    self->_registered.push_back({ name, Clock::now() });
}

std::vector<JackClientWatch::Registration> JackClientWatch::registered() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _registered;
}

bool JackClientWatch::saw(const std::string& name) const
{
    for (const Registration& r : registered())
        if (r.name == name)
            return true;
    return false;
}

std::vector<std::string> JackClientWatch::others() const
{
    std::vector<std::string> names;
    for (const Registration& r : registered())
        if (r.name.rfind("pmxtest-", 0) != 0)
            names.push_back(r.name);
    return names;
}
