#pragma once

#include "JackMidiSink.h"
#include "JackMidiSource.h"

#include <vector>

// A pad controller and a synthesiser on the test JACK server, named so that the engine picks
// them: the controller's output port contains "MPD", the synthesiser's input port "FLUID".
// Create it before the MidiEngine; open the test with PALLOMEX_REQUIRE_JACK().
//
//   JackMidiFixture jack;
//   MidiEngine engine; engine.initialize();    // connects to both by name
//   ASSERT_TRUE(jack.warmUp());
//   auto got = jack.exchange({ { 0x90, 36, 100 } });   // what the synthesiser heard
class JackMidiFixture {
public:
    using Bytes = JackMidiSink::Bytes;

    JackMidiFixture();

    JackMidiSource& controller() { return _controller; }
    JackMidiSink& synth() { return _synth; }

    // Sends the messages from the controller, then a marker that any router passes through
    // (controller 102 on channel 16), and returns what the synthesiser received before the
    // marker. Fails the current test when the marker does not arrive in time.
    std::vector<Bytes> exchange(const std::vector<Bytes>& messages);
    // Call once the engine is connected, before the test's first exchange.
    bool warmUp() { return _synth.warmUp(_controller); }

private:
    JackMidiSource _controller;
    JackMidiSink _synth;
    unsigned char _markerValue;
};
