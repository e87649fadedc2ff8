#pragma once

#include "midi/ChordSink.h"
#include "midi/MidiEvent.h"
#include "midi/MidiSender.h"
#include "midi/NoteSources.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <vector>

// The one account of what sounds at the output: a count per channel and note over all sources,
// and for each source (a pad, the chord audition) what it sounded, so that its release turns off
// exactly that. A note-on goes out only when a note's count goes from 0 to 1, a note-off only when
// it goes from 1 to 0: the synthesiser hears the union of what the sources hold. Notes above the
// MIDI range are folded down by octaves.
// It is the last stage before the output: what it sends goes to a MidiSender.
// Threads (midi/Threads.h): [CYCLE] everything but addSource(), which [GUI] hands out a source id
// before any command uses it. Nothing allocates: the sources are fixed in number and each one's
// account in size (it sounds on one channel at a time, so at most 128 distinct notes), and the
// message scratch is reserved (a longer form grows it once).
class NoteTracker : public ChordSink, public NoteSources {
public:
    static const unsigned int CHANNELS = 16;
    static const unsigned int NOTES = 128;
    // The pads and the selector's auditions, with room to spare.
    static const unsigned int MAX_SOURCES = 32;

    explicit NoteTracker(MidiSender& output);
    // Turns off every note still sounding.
    ~NoteTracker() override;

    // [GUI] A new source, sounding nothing; its id is the number of sources before it. At most
    // MAX_SOURCES.
    unsigned int addSource() override;
    // A tracker the caller's thread owns, as a NoteSources: sound() and release() at once.
    void soundSource(unsigned int source, unsigned int channel, unsigned int velocity,
        const std::vector<int>& notes) override
    {
        sound(source, channel, velocity, notes);
    }
    void releaseSource(unsigned int source) override { release(source); }
    unsigned int sourceCount() const;

    // Sounds notes (folded) for the source in the form of event: its status byte (note-on and
    // channel), its velocity and any further bytes, with byte 1 set to each note in turn. A
    // source that still sounds is released first (note-off, velocity 0). The source counts as
    // sounding even with no notes, until its release. Requires at least two bytes in event.
    void sound(
        unsigned int source, const MidiEvent& event, const int* notes, std::size_t count) override;
    void sound(unsigned int source, const MidiEvent& event, const std::vector<int>& notes)
    {
        sound(source, event, notes.data(), notes.size());
    }
    // The same as a note-on (0x90) on channel 0..15 with velocity 0..127.
    void sound(unsigned int source, unsigned int channel, unsigned int velocity, const int* notes,
        std::size_t count);
    void sound(unsigned int source, unsigned int channel, unsigned int velocity,
        const std::vector<int>& notes)
    {
        sound(source, channel, velocity, notes.data(), notes.size());
    }
    // Turns off what the source sounded in the form of event (its kind, 0x80 or 0x90, and its
    // further bytes) on the channel it sounded on, in the order of each note's last mention. False,
    // with nothing sent, when the source sounds nothing.
    bool release(unsigned int source, const MidiEvent& event) override;
    // The same with note-offs of velocity 0.
    bool release(unsigned int source) override;
    // Every source released (note-off, velocity 0), in id order.
    void releaseAll() override;
    // The output changes: every sounding note off (note-off, velocity 0) when send, then the
    // account starts clean. A source held now stays held with nothing to turn off, so its
    // release sends nothing, to whatever port the output has then.
    void silence(bool send) override;
    // One note more or fewer for the source (the shaping stage's timed notes): a note-on when
    // the note's count over all sources goes from 0 to 1, a note-off (velocity 0) when it goes
    // back to 0. A source that sounds on another channel is released first. A source whose last
    // note goes sounds no more.
    void soundNote(unsigned int source, const MidiEvent& form, int note) override;
    bool releaseNote(unsigned int source, int note) override;

    bool sounding(unsigned int source) const;
    // How many sounded notes hold this note now, over all sources.
    unsigned int count(unsigned int channel, unsigned int note) const;
    // [ANY] Whether any note sounds at all (from another thread: as of the MIDI side's last step).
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

    MidiSender& _output;
    std::array<Source, MAX_SOURCES> _sources;
    std::atomic<unsigned int> _sourceCount;
    std::array<unsigned int, CHANNELS * NOTES> _counts;
    // Sounded notes over all sources; atomic so that silent() can be asked from any thread.
    std::atomic<unsigned int> _sounding;
    // The message being sent; assigned, never grown past the longest one seen.
    MidiEvent _scratch;
    // The form of a bare note-on (channel and velocity).
    MidiEvent _form;
};
