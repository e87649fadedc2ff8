#pragma once

#include <string>
#include <vector>

class MidiRemapper;

// A corpus of songs as chord roots (the format of bench/data/README.md), as the benchmarks play
// it: the seven triads of the song's scale on pads 0-6, major songs in C major and minor songs in
// A minor.
class Corpus {
public:
    struct Song {
        bool minor = false;
        // Degrees 1 to 7; 0 for "x" (a root no pad holds) and "|" (a break).
        std::vector<int> chords;
    };

    // False when the file cannot be read.
    static bool read(const char* file, std::vector<Song>& songs);
    // The song's key and scale mode into the key state, its triads onto pads 0-6.
    static void setUp(const Song& song, MidiRemapper& remapper);
};
