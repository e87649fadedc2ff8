#include "JackMidiSink.h"

#include "JackMidiSource.h"
#include "JackTestServer.h"

#include <RtMidi.h>

#include <algorithm>

JackMidiSink::JackMidiSink(const std::string& portName)
{
    // Growing the record in JACK's thread would cost it time it may not have.
    _messages.reserve(4096);
    const std::string client = JackTestServer::uniqueClientName("sink");
    _in = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, client);
    _in->openVirtualPort(portName);
    _in->setCallback(&JackMidiSink::record, this);
    _in->ignoreTypes(false, false, false);
    _fullName = client + ":" + portName;
}

JackMidiSink::~JackMidiSink()
{
    _in->cancelCallback();
    _in->closePort();
    _in.reset();
}

void JackMidiSink::record(double, std::vector<unsigned char>* bytes, void* sink)
{
    auto* self = static_cast<JackMidiSink*>(sink);
    Message message { *bytes, std::chrono::steady_clock::now() };
    {
        std::lock_guard<std::mutex> lock(self->_mutex);
        self->_messages.push_back(std::move(message));
    }
    self->_arrived.notify_all();
}

std::vector<JackMidiSink::Message> JackMidiSink::messages() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _messages;
}

bool JackMidiSink::waitForCount(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(_mutex);
    return _arrived.wait_for(lock, timeout, [&] { return _messages.size() >= count; });
}

bool JackMidiSink::takeUntil(
    const Bytes& marker, std::vector<Bytes>& before, std::chrono::milliseconds timeout)
{
    before.clear();
    std::unique_lock<std::mutex> lock(_mutex);
    auto isMarker = [&](const Message& m) { return m.bytes == marker; };
    if (!_arrived.wait_for(lock, timeout,
            [&] { return std::any_of(_messages.begin(), _messages.end(), isMarker); }))
        return false;
    const auto end = std::find_if(_messages.begin(), _messages.end(), isMarker);
    for (auto m = _messages.begin(); m != end; ++m)
        before.push_back(m->bytes);
    _messages.erase(_messages.begin(), end + 1);
    return true;
}

void JackMidiSink::clear()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _messages.clear();
}

bool JackMidiSink::warmUp(JackMidiSource& source)
{
    // Probes of a few messages each, like a chord; three in a row must arrive whole and on time.
    JackTestServer::xruns();
    int onTime = 0;
    std::vector<Bytes> before;
    for (unsigned char probe = 0; probe < 100 && onTime < 3; ++probe) {
        const Bytes marker { 0xBF, 103, probe };
        for (unsigned char n = 0; n < 4; ++n)
            source.send({ 0xBF, 104, n });
        source.send(marker);
        const bool whole
            = takeUntil(marker, before, std::chrono::milliseconds(200)) && before.size() == 4;
        onTime = whole ? onTime + 1 : 0;
    }
    clear();
    return onTime == 3;
}
