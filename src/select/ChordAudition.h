#pragma once

#include <vector>

class NoteTracker;

// One column's audition: a source of its own in the pads' account of sounding notes, so that
// stop() turns off exactly what play() sent whatever key, mode or octave came since, stopping
// never cuts a note a held pad still sounds, and a pad's release never cuts a note the audition
// still sounds. GUI thread (the tracker takes the MIDI lock).
class ChordAudition {
public:
    // Adds the source to the tracker, which must outlive the audition.
    explicit ChordAudition(NoteTracker& tracker);
    // Turns off what still sounds.
    ~ChordAudition();

    // Note-ons on channel 1; a sounding audition ends first. Notes above 127 fold down by octaves.
    void play(const std::vector<int>& notes, unsigned int velocity);
    void stop();
    bool sounding() const;

private:
    NoteTracker& _tracker;
    unsigned int _source;
};
