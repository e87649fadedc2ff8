#pragma once

#include <lo/lo.h>

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

// A session manager of the tests' own (Debian ships no NSM server): an OSC server on UDP that
// keeps every message a client sends it, with its arguments, answers the announce (unless told
// to keep silent) and sends the manager's messages to the client that announced, from its one
// socket. liblo's server thread receives; the test thread asks and sends.
class NsmStandIn {
public:
    using Clock = std::chrono::steady_clock;

    struct Message {
        std::string path;
        std::string types;
        // Each argument as text: strings as they are, integers in decimal.
        std::vector<std::string> args;
        Clock::time_point at;
        // The port it came from: every message of a client comes from its one socket.
        int port = 0;
    };

    // How it answers an announce: as a manager does, not at all, or with an error.
    enum class Answer { WELCOME, SILENT, REFUSE };
    static constexpr const char* NAME = "NSM stand-in";
    static constexpr const char* CAPABILITIES = ":server-control:broadcast:optional-gui:";

    explicit NsmStandIn(Answer answer = Answer::WELCOME);
    ~NsmStandIn();
    NsmStandIn(const NsmStandIn&) = delete;
    NsmStandIn& operator=(const NsmStandIn&) = delete;

    // What NSM_URL names: "osc.udp://host:port/".
    std::string url() const { return _url; }
    // Every message received so far, in order.
    std::vector<Message> messages() const;
    // The paths of those from index from on.
    std::vector<std::string> paths(std::size_t from = 0) const;
    // Waits (bounded) until a message of that path has come at index from or later; the first
    // such one in found.
    bool waitFor(const std::string& path, int timeoutMs, Message* found = nullptr,
        std::size_t from = 0) const;
    std::size_t count() const;

    // The manager's messages to the client that announced; false when none has.
    bool open(const std::string& path, const std::string& displayName, const std::string& clientId);
    bool save();
    bool showGui();
    bool hideGui();
    bool sessionLoaded();
    // When the last of these was sent.
    Clock::time_point sent() const;

private:
    static int received(const char* path, const char* types, lo_arg** argv, int argc,
        lo_message message, void* self);
    bool send(const char* path, lo_message message);

    lo_server_thread _thread;
    lo_address _client;
    Answer _answer;
    std::string _url;
    mutable std::mutex _mutex;
    std::vector<Message> _messages;
    Clock::time_point _sent;
};
