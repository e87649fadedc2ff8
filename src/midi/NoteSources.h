#pragma once

#include <vector>

// Sources of notes in the account of what sounds at the output (NoteTracker), sounded and released
// from the GUI thread: the chord selector's auditions. The remapper hands each call to the MIDI
// side through its ring; a tracker that the caller's thread owns takes it at once.
class NoteSources {
public:
    virtual ~NoteSources() = default;
    // [GUI] A new source, sounding nothing.
    virtual unsigned int addSource() = 0;
    // [GUI] Note-ons on channel 0..15 at velocity 0..127 (folded into the MIDI range); a source
    // that still sounds is released first.
    virtual void soundSource(unsigned int source, unsigned int channel, unsigned int velocity,
        const std::vector<int>& notes)
        = 0;
    // [GUI] Turns off what the source sounded.
    virtual void releaseSource(unsigned int source) = 0;
};
