#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The JACK server the tests run against (the one JACK_DEFAULT_SERVER names): whether it runs,
// and what its graph looks like, asked through libjack without starting a server.
class JackTestServer {
public:
    static bool running();
    // PALLOMEX_REQUIRE_SERVICES=1: a missing server is a failure, not a reason to skip.
    static bool required();
    // Where the ALSA sequencer opens, the engine uses it and never reaches JACK.
    static bool alsaSequencerPresent();
    // Full names ("client:port") of the MIDI ports the engine would list: sources (ports that
    // send, what an input connects to) or sinks, in the server's order.
    static std::vector<std::string> midiPorts(bool sources);
    static std::vector<std::string> connections(const std::string& port);
    // Connects a source port to a sink port (full names); false when the server refuses.
    static bool connect(const std::string& source, const std::string& sink);
    // Frames in one cycle of the server.
    static std::uint32_t bufferSize();
    // A client name no other test process uses.
    static std::string uniqueClientName(const std::string& role);
    // Cycles the server ran late since this process first asked (JACK then drops or repeats
    // MIDI): a failed exchange tells whether the server may have lost messages.
    static int xruns();
    // Closes the client that counts them, before the server it watches goes (a test's own
    // server): its thread is joined, not left behind. The next xruns() opens one again.
    static void closeWatcher();
};

// Skips the test when no JACK server runs, or fails it when the services are required.
#define PALLOMEX_REQUIRE_JACK()                                                                    \
    do {                                                                                           \
        if (JackTestServer::alsaSequencerPresent())                                                \
            GTEST_SKIP() << "the ALSA sequencer opens here, so the engine does not use JACK";      \
        if (!JackTestServer::running()) {                                                          \
            if (JackTestServer::required())                                                        \
                FAIL() << "no JACK server runs, but PALLOMEX_REQUIRE_SERVICES=1";                  \
            else                                                                                   \
                GTEST_SKIP() << "no JACK server runs (start one and set JACK_DEFAULT_SERVER)";     \
        }                                                                                          \
    } while (false)
