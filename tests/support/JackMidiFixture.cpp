/*
 * Sends messages through JACK and uses a trailing marker to know when all of them have come out.
 */
#include "JackMidiFixture.h"

#include "JackTestServer.h"

#include <gtest/gtest.h>

JackMidiFixture::JackMidiFixture()
    : _controller("MPD Pads")
    , _synth("FLUID Synth")
    , _markerValue(0)
{
}

std::vector<JackMidiFixture::Bytes> JackMidiFixture::exchange(const std::vector<Bytes>& messages)
{
    for (const Bytes& message : messages)
        _controller.send(message);
    const int xruns = JackTestServer::xruns();
    const Bytes marker { 0xBF, 102, _markerValue };
    // MIDI data bytes end at 127, hence the wrap. A changing value keeps a late marker from ending
    // the next exchange.
    _markerValue = static_cast<unsigned char>((_markerValue + 1) % 128);
    _controller.send(marker);
    std::vector<Bytes> before;
    EXPECT_TRUE(_synth.takeUntil(marker, before))
        << "the marker did not come through; the JACK server ran late "
        << JackTestServer::xruns() - xruns << " times meanwhile";
    return before;
}
