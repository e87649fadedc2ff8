/*
 * Runs a small OSC server on UDP whose callback, on liblo's own thread, turns each incoming
 * message into a stored record and answers an announce. The first announce also fixes the address
 * that every later send goes to, so sends before it return false. The stored messages, the
 * client's address and the time of the last send are shared between that thread and the test's,
 * under one mutex. Tests read the record through copies or by polling it.
 */
#include "NsmStandIn.h"

#include <lo/lo.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

NsmStandIn::NsmStandIn(Answer answer)
    : _thread(nullptr)
    , _client(nullptr)
    , _answer(answer)
{
    lo_server_thread thread = lo_server_thread_new_with_proto(nullptr, LO_UDP, nullptr);
    // With no server the object stays usable but idle: the URL is empty and every send returns
    // false.
    if (!thread)
        return;
    _thread = thread;
    // A null path and null types match every message, so unknown ones are recorded too.
    lo_server_thread_add_method(thread, nullptr, nullptr, &NsmStandIn::received, this);
    // By the loopback address: the machine's own name need not resolve.
    _url = "osc.udp://127.0.0.1:" + std::to_string(lo_server_thread_get_port(thread)) + "/";
    // Started last, so the callback can't run before the method and the URL are in place.
    lo_server_thread_start(thread);
}

NsmStandIn::~NsmStandIn()
{
    // Stopping waits for the receiving thread, which may still use the client's address, so it
    // comes before that address is freed.
    if (_thread) {
        lo_server_thread_stop(_thread);
        lo_server_thread_free(_thread);
    }
    if (_client)
        lo_address_free(_client);
}

int NsmStandIn::received(
    const char* path, const char* types, lo_arg** argv, int argc, lo_message data, void* user)
{
    auto* self = static_cast<NsmStandIn*>(user);
    Message m;
    m.path = path;
    m.types = types ? types : "";
    m.at = Clock::now();
    for (int i = 0; i < argc; ++i) {
        // liblo aligns arguments to 4 bytes, lo_arg to 8: read them as bytes.
        if (m.types[static_cast<std::size_t>(i)] == 's') {
            m.args.emplace_back(reinterpret_cast<const char*>(argv[i]));
        } else if (m.types[static_cast<std::size_t>(i)] == 'i') {
            // Copied out bytewise, since the argument may not be aligned as its type asks.
            std::int32_t value;
            std::memcpy(&value, argv[i], sizeof value);
            m.args.push_back(std::to_string(value));
        } else
            m.args.emplace_back("?");
    }
    const bool announce = m.path == "/nsm/server/announce";
    if (lo_address from = lo_message_get_source(data))
        m.port = std::atoi(lo_address_get_port(from));
    {
        // The lock ends with this block: send() takes the same non-recursive mutex, so answering
        // inside it would deadlock.
        std::lock_guard<std::mutex> lock(self->_mutex);
        self->_messages.push_back(m);
        // The source address belongs to the message, so a copy is kept that outlives the callback.
        // A later announce leaves it as it is.
        if (announce && !self->_client) {
            lo_address from = lo_message_get_source(data);
            self->_client = lo_address_new_with_proto(lo_address_get_protocol(from),
                lo_address_get_hostname(from), lo_address_get_port(from));
        }
    }
    if (announce && self->_answer == Answer::WELCOME) {
        lo_message reply = lo_message_new();
        lo_message_add_string(reply, "/nsm/server/announce");
        lo_message_add_string(reply, "Welcome to the stand-in.");
        lo_message_add_string(reply, NAME);
        lo_message_add_string(reply, CAPABILITIES);
        self->send("/reply", reply);
    } else if (announce && self->_answer == Answer::REFUSE) {
        lo_message reply = lo_message_new();
        lo_message_add_string(reply, "/nsm/server/announce");
        lo_message_add_int32(reply, -3);
        lo_message_add_string(reply, "Client has been blacklisted.");
        self->send("/error", reply);
    }
    // Zero tells liblo the message is handled.
    return 0;
}

std::vector<NsmStandIn::Message> NsmStandIn::messages() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _messages;
}

std::vector<std::string> NsmStandIn::paths(std::size_t from) const
{
    std::vector<std::string> all;
    // messages() locks and copies, so the loop needs no lock. An index past the end gives an empty
    // list.
    const std::vector<Message> got = messages();
    for (std::size_t i = from; i < got.size(); ++i)
        all.push_back(got[i].path);
    return all;
}

std::size_t NsmStandIn::count() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _messages.size();
}

bool NsmStandIn::waitFor(
    const std::string& path, int timeoutMs, Message* found, std::size_t from) const
{
    // The record is searched before the deadline is checked, so a timeout of 0 still looks once.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            for (std::size_t i = from; i < _messages.size(); ++i)
                if (_messages[i].path == path) {
                    if (found)
                        *found = _messages[i];
                    return true;
                }
        }
        if (Clock::now() >= deadline)
            return false;
        // Slept without the lock, or the callback could not add the awaited message.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool NsmStandIn::send(const char* path, lo_message message)
{
    lo_address client;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        client = _client;
        // Stamped before the message leaves, so a client's reaction can't be earlier than this.
        // Announce replies stamp it too.
        _sent = Clock::now();
    }
    // Sent from the server's own socket, so the client sees the port it announced to. True means
    // handed to the network, not received.
    const bool sent = client && _thread
        && lo_send_message_from(client, lo_server_thread_get_server(_thread), path, message) >= 0;
    // Freed whether or not it was sent: callers give the message up.
    lo_message_free(message);
    return sent;
}

bool NsmStandIn::open(
    const std::string& path, const std::string& displayName, const std::string& clientId)
{
    lo_message message = lo_message_new();
    lo_message_add_string(message, path.c_str());
    lo_message_add_string(message, displayName.c_str());
    lo_message_add_string(message, clientId.c_str());
    return send("/nsm/client/open", message);
}

bool NsmStandIn::save()
{
    return send("/nsm/client/save", lo_message_new());
}

bool NsmStandIn::showGui()
{
    return send("/nsm/client/show_optional_gui", lo_message_new());
}

bool NsmStandIn::hideGui()
{
    return send("/nsm/client/hide_optional_gui", lo_message_new());
}

bool NsmStandIn::sessionLoaded()
{
    return send("/nsm/client/session_is_loaded", lo_message_new());
}

NsmStandIn::Clock::time_point NsmStandIn::sent() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _sent;
}
