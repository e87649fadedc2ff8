#pragma once

#include "midi/ChordSink.h"

// The shaping stage, between the pads and the note accounting: shapes a chord in time before its
// notes are counted and sent. Each chord now leaves whole, at the moment it is played: every
// call passes straight to the next stage.
// Threads (midi/Threads.h): [CYCLE].
class Shaper : public ChordSink {
public:
    explicit Shaper(ChordSink& next);

    void sound(
        unsigned int source, const MidiEvent& form, const int* notes, std::size_t count) override;
    bool release(unsigned int source, const MidiEvent& form) override;
    bool release(unsigned int source) override;
    void releaseAll() override;
    void silence(bool send) override;

private:
    ChordSink& _next;
};
