#pragma once

#include <vector>

class NoteSources;

// One column's audition: a source of its own in the pads' account of sounding notes, so that
// stop() turns off exactly what play() sent whatever key, mode or octave came since, stopping
// never cuts a note a held pad still sounds, and a pad's release never cuts a note the audition
// still sounds. [GUI]: the sources hand each call to the MIDI side.
class ChordAudition {
public:
    // Adds the source, which must outlive the audition.
    explicit ChordAudition(NoteSources& sources);
    // Turns off what still sounds.
    ~ChordAudition();

    // Note-ons on the audition's channel; a sounding audition ends first. Notes above 127 fold
    // down by octaves.
    void play(const std::vector<int>& notes, unsigned int velocity);
    // The channel (0 to 15, default 0) of the next play().
    void channel(unsigned int channel) { _channel = channel; }
    void stop();
    // Since play() and until stop().
    bool sounding() const { return _sounding; }

private:
    NoteSources& _sources;
    unsigned int _source;
    unsigned int _channel = 0;
    bool _sounding;
};
