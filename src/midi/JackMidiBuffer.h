#pragma once

#include <cstddef>
#include <cstdint>

// One cycle's MIDI output on a JACK port, written only while every server carries what it holds.
// PipeWire's libjack hands a cycle's output on as a sequence in a buffer of the port's size, where
// each message takes 16 bytes and its bytes padded to 8 (and the sequence 16 of its own); where
// that overflows, the whole cycle's output is lost, though jack_midi_max_event_size said there was
// room. JACK 2 stores every message in less, so what fits here fits there too.
// Threads (midi/Threads.h): [JACK] the process thread of the port's client, inside its cycle
// (the engine's, or a test's or benchmark's client). Nothing here allocates.
class JackMidiBuffer {
public:
    // No buffer: every write fails.
    JackMidiBuffer();

    // The port buffer of this cycle (jack_port_get_buffer), cleared; nullptr for none.
    void start(void* portBuffer);
    bool open() const { return _buffer != nullptr; }
    // One message at the frame; false when it does not fit any more (nothing is written).
    bool write(std::uint32_t frame, const unsigned char* bytes, std::size_t size);
    // Messages written this cycle.
    std::uint32_t count() const;

private:
    void* _buffer;
    // What the sequence PipeWire makes of this cycle's output still holds.
    std::size_t _room;
};
