#pragma once

#include "midi/ChordSink.h"
#include "midi/MidiEvent.h"
#include "midi/NoteQueue.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

// The strums of the shaping stage: a chord's notes one after another, each a step after the one
// before, from the lowest or from the highest. Every note sounds as long as the pad was held:
// note k starts k steps after the hit and ends k steps after the release, so a quick tap still
// sounds every note. All notes have the hit's velocity. The notes wait in a NoteQueue keyed by
// time; a full queue drops a strum's later notes (counted), never an off.
// Threads (midi/Threads.h): [CYCLE]. Nothing allocates.
class Strummer {
public:
    static constexpr unsigned int SOURCES = 32;

    explicit Strummer(ChordSink& notes);

    // The source's hit at time now: its notes (folded into the MIDI range, each pitch once), from
    // the lowest (up) or the highest, stepUnits of time apart. The first sounds at once; the
    // rest wait. How many notes found no room in the queue.
    std::size_t start(unsigned int source, unsigned char channel, unsigned char velocity,
        const int* notes, std::size_t count, bool up, std::uint64_t now, double stepUnits);
    // The hit's release at time now: each note's off, as far after now as it began after the hit.
    void release(unsigned int source, std::uint64_t now);
    // The hit ends at once (the latch let go of it): what sounds goes off now, what waits is
    // dropped.
    void end(unsigned int source);
    // Everything the source has waiting, earlier hits' included, is forgotten: its notes are
    // about to be turned off whole.
    void cancel(unsigned int source);
    // Forgets everything (every note has been turned off, or is about to be).
    void clear();

    // The time of the next note waiting, UINT64_MAX for none.
    std::uint64_t due() const { return _queue.due(); }
    // Plays the next note waiting.
    void playNext();
    // Whether the source's hit is still held (started, not released or ended).
    bool holds(unsigned int source) const { return _strums[source].held; }
    std::size_t waiting() const { return _queue.size(); }

private:
    struct Strum {
        bool held = false;
        std::uint32_t hit = 0;
        std::uint64_t start = 0;
        double stepUnits = 0;
        unsigned char channel = 0;
        unsigned char velocity = 0;
        // Notes admitted, in playing order; those whose note-on has gone out.
        unsigned int count = 0;
        std::array<unsigned char, 128> notes {};
        std::bitset<128> sounded;
        // Room held in the queue for the note-offs still to come.
        std::size_t reserved = 0;
    };

    void sound(
        unsigned int source, unsigned char channel, unsigned char velocity, unsigned char note);
    static std::uint64_t offset(std::size_t k, double stepUnits);

    ChordSink& _notes;
    NoteQueue _queue;
    std::array<Strum, SOURCES> _strums;
    std::uint32_t _hits;
    // A note-on, refilled in place.
    MidiEvent _form;
};
