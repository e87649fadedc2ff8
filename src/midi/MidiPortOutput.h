#pragma once

#include "midi/MidiSender.h"

#include <functional>

class AlsaMidiClient;
class JackMidiClient;

// The engine's output port as the MIDI side's output stage sends to it: JACK's output at the
// frame of the message being handled, or the ALSA sequencer's output client; with neither, a
// sink that takes everything. Knows no stage and no pad.
// Threads (midi/Threads.h): [GUI] the back end and the hook, before the MIDI side runs; [CYCLE]
// send().
class MidiPortOutput : public MidiSender {
public:
    // [CYCLE] Sees every message handed to the port (tests and the benchmarks).
    using Hook = std::function<void(const MidiEvent&)>;

    void backend(JackMidiClient* jack, AlsaMidiClient* alsa);
    void hook(Hook hook) { _hook = std::move(hook); }

    // False when a back end's queue was full or its port refused the message (no port at all
    // takes everything: nothing was lost on the way).
    bool send(const MidiEvent& event) override;

private:
    JackMidiClient* _jack = nullptr;
    AlsaMidiClient* _alsa = nullptr;
    Hook _hook;
};
