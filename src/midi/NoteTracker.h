#pragma once

#include "midi/MidiEngine.h"
#include "midi/MidiEvent.h"

#include <array>
#include <vector>

// The one account of what sounds at the output: a count per channel and note over all sources,
// and for each source (a pad, the chord audition) what it sounded, so that its release turns off
// exactly that. A note-on goes out only when a note's count goes from 0 to 1, a note-off only when
// it goes from 1 to 0: the synthesiser hears the union of what the sources hold. Notes above the
// MIDI range are folded down by octaves.
// Threads: every operation takes the MIDI lock (recursive). [MIDI] controller pads through the
// remapper; [GUI] keyboard pads, the audition, addSource() and shutdown. The MIDI path allocates
// nothing: a source's account is fixed in size (it sounds on one channel at a time, so at most 128
// distinct notes), and the message scratch is reserved (a longer form grows it once). addSource()
// and the channel-and-velocity form of sound() allocate (GUI thread).
class NoteTracker {
public:
    static const unsigned int CHANNELS = 16;
    static const unsigned int NOTES = 128;

    explicit NoteTracker(MidiEngine& engine);
    // Turns off every note still sounding.
    ~NoteTracker();

    // [GUI] A new source, sounding nothing; its id is the number of sources before it.
    unsigned int addSource();
    unsigned int sourceCount() const;

    // Sounds notes (folded) for the source in the form of event: its status byte (note-on and
    // channel), its velocity and any further bytes, with byte 1 set to each note in turn. A
    // source that still sounds is released first (note-off, velocity 0). The source counts as
    // sounding even with no notes, until its release. Requires at least two bytes in event.
    void sound(unsigned int source, const MidiEvent& event, const std::vector<int>& notes);
    // The same as a note-on (0x90) on channel 0..15 with velocity 0..127.
    void sound(unsigned int source, unsigned int channel, unsigned int velocity,
        const std::vector<int>& notes);
    // Turns off what the source sounded in the form of event (its kind, 0x80 or 0x90, and its
    // further bytes) on the channel it sounded on, in the order of each note's last mention. False,
    // with nothing sent, when the source sounds nothing.
    bool release(unsigned int source, const MidiEvent& event);
    // The same with note-offs of velocity 0.
    bool release(unsigned int source);
    // A release with no hit before it: each of notes (folded) that no source sounds, in the form
    // of event (channel and all), counting nothing.
    void releaseUnheld(const MidiEvent& event, const std::vector<int>& notes);
    // Every source released (note-off, velocity 0), in id order.
    void releaseAll();
    // The output changes: every sounding note off (note-off, velocity 0) when send, then the
    // account starts clean. A source held now stays held with nothing to turn off, so its
    // release sends nothing, to whatever port the output has then.
    void silence(bool send);

    bool sounding(unsigned int source) const;
    // How many sounded notes hold this note now, over all sources.
    unsigned int count(unsigned int channel, unsigned int note) const;
    // Whether any note sounds at all.
    bool silent() const;

    // Notes above 127 keep their pitch class, moved down by whole octaves into the MIDI range
    // (negative ones up), in constant time.
    static unsigned char foldNote(int note);

private:
    struct Source {
        bool held = false;
        unsigned char channel = 0;
        // Distinct notes in the order of their last mention, each with how often it was sounded.
        unsigned char size = 0;
        std::array<unsigned char, NOTES> order {};
        std::array<unsigned int, NOTES> times {};
    };

    bool release(unsigned int source, const MidiEvent* form, unsigned char kind);
    // Sends form (or a bare three-byte message) with this status byte and note.
    void send(const MidiEvent* form, unsigned char status, unsigned char note);
    unsigned int& counter(unsigned int channel, unsigned int note);

    MidiEngine& _midiEngine;
    std::vector<Source> _sources;
    std::array<unsigned int, CHANNELS * NOTES> _counts;
    unsigned int _sounding;
    // The message being sent; assigned, never grown past the longest one seen.
    MidiEvent _scratch;
};
