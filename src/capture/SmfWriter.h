#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CaptureRecord;

// Part of the record as a Standard MIDI File: format 1, 960 ticks a quarter note, two tracks.
// Track 0, the conductor: at tick 0 the name "Chord Pallomex", 4/4 and the tempo at the start;
// then a tempo event at each change and a marker (FF 06) at each pad hit with its pad's label.
// Track 1, "Chords": every message of the part on its own channel, at its own time (those before
// the start at tick 0), ticks through the tempo map (TickMap). At equal ticks note-offs come
// first; a note lasts at least one tick; a note-off with nothing sounding is left out, and a note
// still sounding at the end stops at the part's end. A message no file can hold (a channel
// message of the wrong length, a data byte over 127, an unended system exclusive) is left out.
// Every track ends with End of Track; no running status. No state: on the thread that owns the
// record ([GUI]).
class SmfWriter {
public:
    static constexpr const char* CONDUCTOR_NAME = "Chord Pallomex";
    static constexpr const char* CHORDS_NAME = "Chords";

    struct Part {
        // Tick 0: the first note-on.
        std::uint64_t start;
        // The messages by index, from first to one before last.
        std::size_t first;
        std::size_t last;
        // Where notes still sounding stop: the moment of saving.
        std::uint64_t until;
    };
    struct File {
        std::string bytes;
        // The time of its last event, and its pad hits.
        std::uint64_t end;
        std::size_t chords;
    };

    static File write(const CaptureRecord& record, const Part& part);
};
