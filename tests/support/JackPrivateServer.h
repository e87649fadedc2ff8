#pragma once

#include <gtest/gtest.h>

#include <string>
#include <sys/types.h>

// A JACK server of one test's own (dummy driver, a private name), for faults that stop the
// server under a running program; the shared test server is never stopped. Waits are bounded.
class JackPrivateServer {
public:
    // Starts jackd and waits until it answers; running() tells whether it came up.
    JackPrivateServer();
    // Stops it if it still runs; frees the server table entry that a killed one left. Destroy it
    // after the program under test has quit.
    ~JackPrivateServer();

    bool running() const;
    // What jackd printed (why it did not start, for one).
    std::string output() const;
    // The server name, for JACK_DEFAULT_SERVER.
    const std::string& name() const { return _name; }
    // Stops it with the signal (SIGTERM: a clean stop; SIGKILL: as if it crashed) and waits for
    // the process to end; false when it would not.
    bool stop(int signal);
    // Why no server of a test's own can serve the libjack in use, or empty: PipeWire's libjack
    // goes to the PipeWire daemon whatever server name a client asks for.
    static std::string unavailable();

private:
    void start();
    bool end(int signal);

    std::string _name;
    std::string _log;
    pid_t _pid;
    bool _killed;
};

// Skips a test that needs a JACK server of its own where the libjack in use cannot reach one.
#define PALLOMEX_REQUIRE_PRIVATE_JACK()                                                            \
    do {                                                                                           \
        const std::string why_ = JackPrivateServer::unavailable();                                 \
        if (!why_.empty())                                                                         \
            GTEST_SKIP() << why_;                                                                  \
    } while (false)
