// A cycle's MIDI output filled to the brim through JackMidiBuffer arrives whole, in that cycle,
// and the buffer refuses what would not: on jackd, and on PipeWire, whose libjack loses the whole
// cycle where its own buffer overflows although jack_midi_max_event_size still reports room.
#include "midi/JackMidiBuffer.h"

#include "JackMidiSink.h"
#include "JackTestServer.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A client with one output port that, when asked, fills one cycle's output with copies of a
// message. Threads: the test thread asks and waits; JACK's process thread fills.
class Filler {
public:
    Filler()
    {
        jack_status_t status;
        _client = jack_client_open(
            JackTestServer::uniqueClientName("filler").c_str(), JackNoStartServer, &status);
        if (_client == nullptr)
            throw std::runtime_error("no JACK server");
        _port = jack_port_register(_client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(_client, &Filler::process, this);
        jack_activate(_client);
        _fullName = std::string(jack_get_client_name(_client)) + ":out";
    }
    ~Filler()
    {
        jack_deactivate(_client);
        jack_client_close(_client);
    }

    const std::string& fullName() const { return _fullName; }
    // The messages one cycle took, or -1 when no cycle ran within a second.
    int fill(const Bytes& message)
    {
        _message = message;
        _written.store(-1);
        _asked.store(true, std::memory_order_release);
        for (int i = 0; i < 1000 && _written.load(std::memory_order_acquire) < 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return _written.load(std::memory_order_acquire);
    }

private:
    static int process(jack_nframes_t frames, void* filler)
    {
        auto* self = static_cast<Filler*>(filler);
        JackMidiBuffer out;
        out.start(jack_port_get_buffer(self->_port, frames));
        if (!self->_asked.exchange(false, std::memory_order_acquire))
            return 0;
        int written = 0;
        while (written < 100000 && out.write(0, self->_message.data(), self->_message.size()))
            ++written;
        self->_written.store(written, std::memory_order_release);
        return 0;
    }

    jack_client_t* _client;
    jack_port_t* _port;
    std::string _fullName;
    Bytes _message;
    std::atomic<bool> _asked { false };
    std::atomic<int> _written { -1 };
};

// A controller change, or a system exclusive message of that size.
Bytes sized(std::size_t size)
{
    if (size == 3)
        return { 0xB0, 7, 100 };
    Bytes bytes(size, 0x11);
    bytes.front() = 0xF0;
    bytes.back() = 0xF7;
    return bytes;
}

} // namespace

TEST(JackMidiBufferJackTest, aCycleFilledToTheBrimArrivesWholeInThatCycle)
{
    PALLOMEX_REQUIRE_JACK();
    Filler filler;
    JackMidiSink sink("sink");
    ASSERT_TRUE(JackTestServer::connect(filler.fullName(), sink.fullName()));
    // A short message, sizes either side of a multiple of eight, a long system exclusive.
    for (std::size_t size : { 3u, 8u, 9u, 200u, 1000u }) {
        SCOPED_TRACE(size);
        const Bytes message = sized(size);
        // A late cycle of the server drops messages whoever sent them: such an attempt proves
        // nothing and is made again.
        bool clean = false;
        for (int attempt = 0; attempt < 3 && !clean; ++attempt) {
            sink.clear();
            const int xruns = JackTestServer::xruns();
            const int written = filler.fill(message);
            ASSERT_GT(written, 1) << "no cycle ran, or one message filled it";
            ASSERT_LT(written, 100000) << "the buffer never said it was full";
            const bool arrived = sink.waitForCount(static_cast<std::size_t>(written));
            // Nothing more comes after it.
            sink.waitForCount(
                static_cast<std::size_t>(written) + 1, std::chrono::milliseconds(100));
            if (JackTestServer::xruns() != xruns)
                continue;
            clean = true;
            const std::vector<JackMidiSink::Message> got = sink.messages();
            ASSERT_TRUE(arrived) << got.size() << " of " << written << " arrived";
            ASSERT_EQ(got.size(), static_cast<std::size_t>(written));
            for (const JackMidiSink::Message& m : got) {
                EXPECT_EQ(m.bytes, message);
                EXPECT_EQ(m.frame, got.front().frame) << "not all in one cycle";
            }
        }
        if (!clean)
            GTEST_SKIP() << "every attempt met late cycles of the server";
    }
}
