// How far the voices move over a corpus of songs, with voice leading off and on, played through
// the real pads: the seven triads of the scale on pads 0-6 in octave 4, major songs in C major and
// minor songs in A minor, each chord a hit and its release through the engine's input, as a
// controller plays them. What sounded is what the engine's send hook saw. A change is two chords
// of degrees in a row within a song; "x" (a root no pad holds) and "|" (a break) count none. With
// voice leading on, each change is checked against a search of every voicing the range rule
// allows, from the notes that sounded before.
//
//   build/bench/pallomex_voicing FILE      (the format of bench/data/README.md)
//
// Prints, M the mean total movement in semitones per change, J the largest jump of any voice:
//   voicing FILE leading off mean M max J changes N
//   voicing FILE leading on mean M max J changes N
//   voicing FILE exhaustive mean M
// Exits 1 when voice leading moved more than the search in any change.
#include "Corpus.h"
#include "key/KeyState.h"
#include "midi/MidiEngine.h"
#include "music/Chord.h"
#include "music/VoiceLeader.h"
#include "pad/midi/MidiRemapper.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Notes = std::vector<int>;

using Song = Corpus::Song;

// The least movement from previous to any voicing of chord that moves each note by whole octaves
// within the MIDI range, keeps different notes apart and keeps the lowest note within the range
// rule of the chord's own lowest: every placement of every note tried.
int leastMovement(const Notes& previous, Notes chord)
{
    std::sort(chord.begin(), chord.end());
    const int lowest = chord.front();
    Notes placed(chord.size());
    int best = std::numeric_limits<int>::max();
    const auto place = [&](const auto& self, std::size_t i) -> void {
        if (i == chord.size()) {
            const int low = *std::min_element(placed.begin(), placed.end());
            if (std::abs(low - lowest) <= VoiceLeader::RANGE)
                best = std::min(best, VoiceLeader::cost(placed, previous));
            return;
        }
        for (int p = chord[i] % 12; p <= 127; p += 12) {
            bool apart = true;
            for (std::size_t j = 0; j < i; ++j)
                apart = apart && (placed[j] != p || chord[j] == chord[i]);
            if (!apart)
                continue;
            placed[i] = p;
            self(self, i + 1);
        }
    };
    place(place, 0);
    return best;
}

// The largest move of one voice: both sorted, paired as the movement pairs them.
int largestJump(Notes a, Notes b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    int jump = 0;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
        jump
            = std::max(jump, std::abs(a[std::min(i, a.size() - 1)] - b[std::min(i, b.size() - 1)]));
    return jump;
}

struct Figures {
    long movement = 0;
    int largest = 0;
    long changes = 0;
    long least = 0;
    long worse = 0;
};

class Bench {
public:
    Bench()
        : _remapper(_engine)
    {
        _engine.sendHook([this](const MidiEvent& event) {
            const std::vector<unsigned char>& m = event.message();
            if (m.size() == 3 && m[0] == 0x90 && m[2] > 0)
                _sounded.push_back(m[1]);
        });
        _remapper.initialize();
        _engine.addListener(&_remapper.listener());
    }

    Figures play(const std::vector<Song>& songs, bool leading)
    {
        _remapper.voiceLeading(leading);
        Figures figures;
        for (const Song& song : songs) {
            Corpus::setUp(song, _remapper);
            Notes before;
            for (int degree : song.chords) {
                if (degree == 0) {
                    before.clear();
                    continue;
                }
                const Notes now = hit(static_cast<unsigned int>(degree - 1));
                if (!before.empty()) {
                    figures.movement += VoiceLeader::cost(now, before);
                    figures.largest = std::max(figures.largest, largestJump(now, before));
                    ++figures.changes;
                    if (leading) {
                        const int least = leastMovement(before, padNotes(degree - 1));
                        figures.least += least;
                        figures.worse += VoiceLeader::cost(now, before) > least ? 1 : 0;
                    }
                }
                before = now;
            }
        }
        return figures;
    }

private:
    // A hit and its release from the controller; the notes the hit sounded.
    Notes hit(unsigned int pad)
    {
        _sounded.clear();
        std::vector<unsigned char> on { 0x90, static_cast<unsigned char>(36 + pad), 100 };
        MidiEngine::callback(0.0, &on, &_engine);
        const Notes sounded = _sounded;
        std::vector<unsigned char> off { 0x80, static_cast<unsigned char>(36 + pad), 0 };
        MidiEngine::callback(0.0, &off, &_engine);
        _remapper.drainEvents();
        return sounded;
    }

    Notes padNotes(int pad) const
    {
        return _remapper.padData(static_cast<unsigned int>(pad)).outputNotes();
    }

    MidiEngine _engine;
    MidiRemapper _remapper;
    Notes _sounded;
};

double mean(long total, long changes)
{
    return changes > 0 ? static_cast<double>(total) / static_cast<double>(changes) : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " FILE" << std::endl;
        return 2;
    }
    std::vector<Song> songs;
    if (!Corpus::read(argv[1], songs)) {
        std::cerr << argv[1] << ": cannot be read" << std::endl;
        return 2;
    }
    // No MIDI system: the send hook is the output.
    setenv("JACK_DEFAULT_SERVER", ("pmx-bench-none-" + std::to_string(getpid())).c_str(), 1);
    Bench bench;
    const Figures off = bench.play(songs, false);
    const Figures on = bench.play(songs, true);
    std::printf("voicing %s leading off mean %.4f max %d changes %ld\n", argv[1],
        mean(off.movement, off.changes), off.largest, off.changes);
    std::printf("voicing %s leading on mean %.4f max %d changes %ld\n", argv[1],
        mean(on.movement, on.changes), on.largest, on.changes);
    std::printf("voicing %s exhaustive mean %.4f\n", argv[1], mean(on.least, on.changes));
    if (on.worse > 0) {
        std::cerr << on.worse << " changes moved more than the search's least" << std::endl;
        return 1;
    }
    return 0;
}
