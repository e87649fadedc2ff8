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
    // Changes the frames of a cycle while clients run, as a user does: on PipeWire the forced
    // quantum through pw-metadata, on jackd jack_set_buffer_size. Waits (bounded) until a new
    // client gets them; false, with why, when the server would not.
    static bool bufferSize(std::uint32_t frames, std::string& why);
    // A client name no other test process uses.
    static std::string uniqueClientName(const std::string& role);
    // Cycles the server ran late since this process first asked (JACK then drops or repeats
    // MIDI): a failed exchange tells whether the server may have lost messages.
    static int xruns();
    // Which server the libjack in use talks to: "pipewire" for PipeWire's own (pw-jack), else
    // "jackd". PALLOMEX_JACK_SERVER_KIND, where set, is the one the tests were meant to run on.
    static std::string kind();
    static std::string expectedKind();
    // Messages as a JACK input port receives them from the one that sent them: PipeWire's libjack
    // hands a note-on at velocity 0 on as a note-off at velocity 64 (its jack.fix-midi-events,
    // on by default); jackd passes every byte.
    static std::vector<std::vector<unsigned char>> delivered(
        std::vector<std::vector<unsigned char>> messages);
};

// Skips the test when no JACK server runs, or fails it when the services are required.
// Fails it too when the libjack in use is not that of the server PALLOMEX_JACK_SERVER_KIND names
// (a run meant for PipeWire that reached jackd, or the other way round).
#define PALLOMEX_REQUIRE_JACK()                                                                    \
    do {                                                                                           \
        if (JackTestServer::alsaSequencerPresent())                                                \
            GTEST_SKIP() << "the ALSA sequencer opens here, so the engine does not use JACK";      \
        if (!JackTestServer::expectedKind().empty()                                                \
            && JackTestServer::expectedKind() != JackTestServer::kind())                           \
            FAIL() << "meant to run on " << JackTestServer::expectedKind() << ", but libjack "     \
                   << "here is " << JackTestServer::kind() << "'s";                                \
        if (!JackTestServer::running()) {                                                          \
            if (JackTestServer::required())                                                        \
                FAIL() << "no JACK server runs, but PALLOMEX_REQUIRE_SERVICES=1";                  \
            else                                                                                   \
                GTEST_SKIP() << "no JACK server runs (start one and set JACK_DEFAULT_SERVER)";     \
        }                                                                                          \
    } while (false)
