#pragma once

#include "midi/MidiClock.h"

#include <cstdint>

class JackMidiClient;
class MidiThread;

// The MIDI engine's own time: the frames of its JACK client, or the monotonic clock's
// microseconds where no server counts frames. On JACK a timed note moves the cycle's frame;
// elsewhere a wake sets the MIDI thread's timer (JACK's cycles come by themselves, and without a
// MIDI thread nothing sounds that needs one).
// Threads (midi/Threads.h): [GUI] jack(), before the MIDI side runs; [CYCLE] the rest.
class EngineClock : public MidiClock {
public:
    explicit EngineClock(MidiThread& thread);

    void jack(JackMidiClient* jack) { _jack = jack; }

    std::uint64_t now() const override;
    double rate() const override;
    std::uint64_t cycleEnd() const override;
    void moveTo(std::uint64_t time) override;
    void wakeAt(std::uint64_t time) override;

private:
    JackMidiClient* _jack;
    MidiThread& _thread;
};
