#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

struct _jack_client;

// Every client that registers on the test JACK server while it lives, with the time it did, a
// client without a single port too (the port list does not show those). libjack's notification
// thread records them; the test thread reads.
class JackClientWatch {
public:
    using Clock = std::chrono::steady_clock;
    struct Registration {
        std::string name;
        Clock::time_point at;
    };

    JackClientWatch();
    ~JackClientWatch();
    JackClientWatch(const JackClientWatch&) = delete;
    JackClientWatch& operator=(const JackClientWatch&) = delete;

    std::vector<Registration> registered() const;
    // Registered so far under exactly that name.
    bool saw(const std::string& name) const;
    // The names of those that registered, the watch's own and the tests' stand-ins ("pmxtest-")
    // left out.
    std::vector<std::string> others() const;

private:
    static void registration(const char* name, int registered, void* watch);

    _jack_client* _client;
    mutable std::mutex _mutex;
    std::vector<Registration> _registered;
};
