/*
 * Captures incoming MIDI on a JACK input port and hands it to a test in order of arrival. The
 * process callback writes events to the ring as a Header and its bytes, and jumps in the frame
 * count as a marked header and an end frame. The reading methods take _mutex and call drain(),
 * which turns these records into _messages and _skipped. The ring has one writer and one reader,
 * so the mutex guards only the test side and the callback does not touch it.
 */
#include "JackMidiSink.h"

#include "JackMidiSource.h"
#include "JackTestServer.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace {

// Room for about 100,000 short messages between two drains.
constexpr std::size_t RING_BYTES = 1 << 21;

// The fixed part of a ring record: size is the number of message bytes that follow, so a 3-byte
// note takes 8 + 3 = 11 bytes of the ring.
struct Header {
    std::uint32_t frame;
    std::uint32_t size;
};

// A header of this size is a skipped span: its frame the first frame, 4 bytes its end.
constexpr std::uint32_t SKIPPED = 0xFFFFFFFF;

} // namespace

JackMidiSink::JackMidiSink(const std::string& portName)
    : _client(nullptr)
    , _port(nullptr)
    , _ring(jack_ringbuffer_create(RING_BYTES))
    , _overflows(0)
    , _nextStart(0)
    , _anyCycle(false)
{
    _messages.reserve(4096);
    const std::string name = JackTestServer::uniqueClientName("sink");
    jack_status_t status;
    _client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (_client == nullptr)
        throw std::runtime_error("no JACK server for the test sink");
    _port
        = jack_port_register(_client, portName.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(_client, &JackMidiSink::process, this);
    jack_activate(_client);
    _fullName = std::string(jack_get_client_name(_client)) + ":" + portName;
}

JackMidiSink::~JackMidiSink()
{
    jack_deactivate(_client);
    jack_client_close(_client);
    jack_ringbuffer_free(_ring);
}

int JackMidiSink::process(std::uint32_t frames, void* sink)
{
    auto* self = static_cast<JackMidiSink*>(sink);
    void* buffer = jack_port_get_buffer(self->_port, frames);
    const jack_nframes_t start = jack_last_frame_time(self->_client);
    if (self->_anyCycle && start != self->_nextStart
        && jack_ringbuffer_write_space(self->_ring) >= sizeof(Header) + 4) {
        // The last cycle left _nextStart at the frame after its own. With 1024 frames from 4096
        // that is 5120; if this cycle starts at 6144, the span [5120, 6144) is recorded, provided
        // that header and end frame both fit.
        const Header header { self->_nextStart, SKIPPED };
        jack_ringbuffer_write(self->_ring, reinterpret_cast<const char*>(&header), sizeof header);
        jack_ringbuffer_write(self->_ring, reinterpret_cast<const char*>(&start), 4);
    }
    self->_anyCycle = true;
    // Unsigned arithmetic wraps as JACK's 32-bit frame count does, so a wrap is not taken for a
    // jump.
    self->_nextStart = start + frames;
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0)
            continue;
        const Header header { start + event.time, static_cast<std::uint32_t>(event.size) };
        // A message goes in whole or not at all: after a partial record drain() would look for the
        // next header in the wrong place.
        if (jack_ringbuffer_write_space(self->_ring) < sizeof header + event.size) {
            ++self->_overflows;
            continue;
        }
        jack_ringbuffer_write(self->_ring, reinterpret_cast<const char*>(&header), sizeof header);
        jack_ringbuffer_write(self->_ring, reinterpret_cast<const char*>(event.buffer), event.size);
    }
    return 0;
}

std::uint64_t JackMidiSink::microsecondsAt(std::uint32_t frame) const
{
    return jack_frames_to_time(_client, frame);
}

void JackMidiSink::drain()
{
    // The cycle writes a header and then its bytes, two writes: a header can be seen before its
    // bytes, so a message is taken only once all of it is there.
    Header header;
    while (jack_ringbuffer_read_space(_ring) >= sizeof header) {
        // Peeking leaves the header in the ring, so an incomplete record is met again from its
        // start by the next drain().
        jack_ringbuffer_peek(_ring, reinterpret_cast<char*>(&header), sizeof header);
        if (header.size == SKIPPED) {
            if (jack_ringbuffer_read_space(_ring) < sizeof header + 4)
                break;
            jack_ringbuffer_read_advance(_ring, sizeof header);
            std::uint32_t end = 0;
            jack_ringbuffer_read(_ring, reinterpret_cast<char*>(&end), 4);
            _skipped.push_back({ header.frame, end });
            continue;
        }
        if (jack_ringbuffer_read_space(_ring) < sizeof header + header.size)
            break;
        jack_ringbuffer_read_advance(_ring, sizeof header);
        Message message { Bytes(header.size), header.frame };
        jack_ringbuffer_read(_ring, reinterpret_cast<char*>(message.bytes.data()), header.size);
        _messages.push_back(std::move(message));
    }
}

template <typename Condition>
bool JackMidiSink::waitUntil(Condition condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        {
            // The lock is let go before the sleep. The condition is tested before the deadline, so
            // even a zero timeout gets one look.
            std::lock_guard<std::mutex> lock(_mutex);
            drain();
            if (condition())
                return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::vector<JackMidiSink::Message> JackMidiSink::messages()
{
    std::lock_guard<std::mutex> lock(_mutex);
    drain();
    return _messages;
}

bool JackMidiSink::waitForCount(std::size_t count, std::chrono::milliseconds timeout)
{
    return waitUntil([&] { return _messages.size() >= count; }, timeout);
}

bool JackMidiSink::takeUntil(
    const Bytes& marker, std::vector<Bytes>& before, std::chrono::milliseconds timeout)
{
    before.clear();
    auto isMarker = [&](const Message& m) { return m.bytes == marker; };
    if (!waitUntil(
            [&] { return std::any_of(_messages.begin(), _messages.end(), isMarker); }, timeout))
        return false;
    // The wait released the lock, so the marker is searched for again. This counts on no other
    // thread removing messages in between: end must be a real element for end + 1 to be valid.
    std::lock_guard<std::mutex> lock(_mutex);
    const auto end = std::find_if(_messages.begin(), _messages.end(), isMarker);
    for (auto m = _messages.begin(); m != end; ++m)
        before.push_back(m->bytes);
    _messages.erase(_messages.begin(), end + 1);
    return true;
}

std::vector<JackMidiSink::Span> JackMidiSink::skipped()
{
    std::lock_guard<std::mutex> lock(_mutex);
    drain();
    return _skipped;
}

std::vector<JackMidiSink::Message> JackMidiSink::take()
{
    std::lock_guard<std::mutex> lock(_mutex);
    drain();
    std::vector<Message> taken;
    taken.swap(_messages);
    return taken;
}

void JackMidiSink::clear()
{
    std::lock_guard<std::mutex> lock(_mutex);
    drain();
    _messages.clear();
}

bool JackMidiSink::warmUp(JackMidiSource& source)
{
    // Probes of a few messages each, like a chord; three in a row must arrive whole and on time.
    JackTestServer::xruns();
    int onTime = 0;
    std::vector<Bytes> before;
    // probe is both the number of the try and the marker's last data byte: below 128, as MIDI
    // requires, and different each time, so the late marker of an earlier probe does not end this
    // one.
    for (unsigned char probe = 0; probe < 100 && onTime < 3; ++probe) {
        const Bytes marker { 0xBF, 103, probe };
        for (unsigned char n = 0; n < 4; ++n)
            source.send({ 0xBF, 104, n });
        source.send(marker);
        const bool whole
            = takeUntil(marker, before, std::chrono::milliseconds(200)) && before.size() == 4;
        // What is left of a probe that timed out lands in the next one's list, say 4 late
        // messages, their marker and 4 new ones, 9 in all. That probe then fails too and the count
        // starts again from 0.
        onTime = whole ? onTime + 1 : 0;
    }
    clear();
    return onTime == 3;
}
