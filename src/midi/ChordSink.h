#pragma once

#include "midi/MidiEvent.h"

#include <cstddef>

// Takes the chords that the pads and the auditions play, each from its source (a pad, an
// audition), and turns them into notes: the shaping stage, then the note accounting
// (NoteTracker). A form event gives the status byte (kind and channel), the velocity and any
// further bytes; byte 1 is set to each note in turn. A chord goes whole (sound(), release()), or
// note by note (soundNote(), releaseNote(): the shaping stage's timed notes); a source takes one
// way or the other at a time. [CYCLE] throughout.
class ChordSink {
public:
    virtual ~ChordSink() = default;
    // The source sounds these notes (folded into the MIDI range); a source that still sounds is
    // released first. It counts as sounding even with no notes, until its release. The form has
    // at least two bytes.
    virtual void sound(
        unsigned int source, const MidiEvent& form, const int* notes, std::size_t count)
        = 0;
    // What the source sounded goes off, in the form's kind (0x80, or 0x90 at velocity 0). False,
    // with nothing sent, when it sounds nothing.
    virtual bool release(unsigned int source, const MidiEvent& form) = 0;
    // The same with note-offs of velocity 0.
    virtual bool release(unsigned int source) = 0;
    // Every source released, in id order.
    virtual void releaseAll() = 0;
    // The output changes: every sounding note off when send, then the account starts clean and
    // held sources stay held with nothing to turn off.
    virtual void silence(bool send) = 0;

    // One more sounding of the note for the source, in the form's status byte and velocity,
    // without releasing the source first. The source sounds from then on, until its release or
    // until its last note goes.
    virtual void soundNote(unsigned int source, const MidiEvent& form, int note) = 0;
    // One sounding of the note fewer for the source (note-off at velocity 0 once no source holds
    // the note). False, with nothing sent, when the source does not hold it (a release or a
    // silence took it first).
    virtual bool releaseNote(unsigned int source, int note) = 0;
    // The source's chord is held by the latch: released, still sounding. Its next hit only ends
    // it (and sounds nothing). Only a shaping stage latches.
    virtual bool latched(unsigned int source) const
    {
        (void)source;
        return false;
    }
    // The key or mode changed while the source is held: these are its chord's notes now. What
    // sounds keeps sounding; only a chord that plays on by itself (an arpeggio) takes them.
    virtual void retune(unsigned int source, const int* notes, std::size_t count)
    {
        (void)source, (void)notes, (void)count;
    }
};
