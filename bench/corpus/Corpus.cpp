/*
 * Turns a text file into songs, one per line, and prepares one song for playing. Reading appends
 * to the caller's list. Setting up changes the shared key state, so one song is current at a time.
 */
#include "Corpus.h"

#include "key/KeyState.h"
#include "music/Chord.h"
#include "pad/midi/MidiRemapper.h"

#include <fstream>
#include <sstream>

bool Corpus::read(const char* file, std::vector<Song>& songs)
{
    std::ifstream in(file);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string number, mode, token;
        // Lines with fewer than two words are skipped.
        if (!(words >> number >> mode))
            continue;
        Song song;
        song.minor = mode == "minor";
        while (words >> token)
            song.chords.push_back(
                token.size() == 1 && token[0] >= '1' && token[0] <= '7' ? token[0] - '0' : 0);
        songs.push_back(song);
    }
    return true;
}

void Corpus::setUp(const Song& song, MidiRemapper& remapper)
{
    KeyState::INSTANCE()->key(song.minor ? 9 : 0);
    KeyState::INSTANCE()->mode(song.minor ? MINOR : MAJOR);
    for (unsigned int degree = 1; degree <= 7; ++degree) {
        Chord triad;
        // Values run past 7 instead of wrapping: degree 6 gives 6, 8 and 10.
        for (unsigned int d : { degree, degree + 2, degree + 4 })
            triad.addScaleValue(d);
        remapper.setPadChord(degree - 1, triad);
    }
}
