#pragma once

#include <vector>

class MidiEngine;

// The notes of one audition on the first MIDI channel. It remembers exactly what it sent, so
// stop() turns off those notes whatever key, mode or octave came since, and a new play() ends the
// sounding one first. GUI thread.
class ChordAudition {
public:
    explicit ChordAudition(MidiEngine& engine);
    // Turns off what still sounds.
    ~ChordAudition();

    // Notes above 127 fold down by octaves, as the pads' notes do.
    void play(const std::vector<int>& notes, unsigned char velocity);
    void stop();

    bool sounding() const { return _sounding; }
    // What the audition sent and has not turned off, in sending order.
    const std::vector<unsigned char>& notes() const { return _notes; }

private:
    MidiEngine& _midiEngine;
    std::vector<unsigned char> _notes;
    bool _sounding;
};
