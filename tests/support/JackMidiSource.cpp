#include "JackMidiSource.h"

#include "JackTestServer.h"

#include <RtMidi.h>

JackMidiSource::JackMidiSource(const std::string& portName)
{
    const std::string client = JackTestServer::uniqueClientName("source");
    _out = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, client);
    _out->openVirtualPort(portName);
    _fullName = client + ":" + portName;
}

JackMidiSource::~JackMidiSource() = default;

void JackMidiSource::send(const std::vector<unsigned char>& bytes)
{
    std::vector<unsigned char> copy(bytes);
    _out->sendMessage(&copy);
}
