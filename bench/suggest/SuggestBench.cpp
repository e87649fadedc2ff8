// How well each suggestion mode guesses the next chord, over a corpus of songs played as one
// player's history through the real pads, statistics and suggestor, in play mode: the seven
// triads of the scale on pads 0-6, major songs in C major and minor songs in A minor, each
// chord a hit and its release from the controller. While a chord is held, the suggestor gives
// the seven strengths by degree (not the pads' glows), and the next chord is scored against
// them. A song's start, "x" (a root no pad holds) and "|" (a break) break the chain: no
// transition is counted across, and the first hit after is not scored. Each mode starts from
// nothing, and nothing is read from or written to a history file.
//
//   build/bench/pallomex_suggest FILE [FILE...]     (the format of bench/data/README.md)
//
// Prints one line per mode and file; ties with the target share the places left:
//   suggest FILE mode tonal top1 T1 top3 T3 hits N
#include "Corpus.h"
#include "key/KeyState.h"
#include "midi/MidiEngine.h"
#include "music/Chord.h"
#include "pad/controller/PadController.h"
#include "pad/gfx/PadControllerObject.h"
#include "pad/midi/MidiRemapper.h"
#include "select/ChordSelector.h"
#include "stat/PadStatistics.h"
#include "stat/SuggestMode.h"
#include "stat/gfx/ChordSuggestor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Song = Corpus::Song;

// The share of the top n places that the target takes: the g degrees stronger than it take
// theirs first, and the k as strong as it (itself included) share what is left.
double topScore(const std::array<float, 7>& strengths, unsigned int target, int n)
{
    const float t = strengths[target];
    if (t <= 0.0f)
        return 0.0;
    int g = 0, k = 0;
    for (float s : strengths) {
        g += s > t ? 1 : 0;
        k += s == t ? 1 : 0;
    }
    const int left = n - g;
    return left <= 0 ? 0.0 : std::min(1.0, static_cast<double>(left) / k);
}

struct Figures {
    double top1 = 0.0;
    double top3 = 0.0;
    long hits = 0;
};

class Bench {
public:
    explicit Bench(SuggestMode mode)
        : _pads(_engine)
        , _selector(_engine, _pads.remapper())
        , _suggestor(_pads.remapper(), _pads.padControllerObject(), _selector, _statistics)
    {
        _pads.remapper().countInto(&_statistics);
        _pads.remapper().addPadEventListener(&_suggestor);
        _suggestor.mode(mode);
    }

    Figures play(const std::vector<Song>& songs)
    {
        Figures figures;
        KeyState::INSTANCE()->playMode(true);
        for (const Song& song : songs) {
            Corpus::setUp(song, _pads.remapper());
            _statistics.breakChain();
            bool scored = false;
            std::array<float, 7> strengths {};
            for (int degree : song.chords) {
                if (degree == 0) {
                    _statistics.breakChain();
                    scored = false;
                    continue;
                }
                const unsigned int root = static_cast<unsigned int>(degree - 1);
                if (scored) {
                    figures.top1 += topScore(strengths, root, 1);
                    figures.top3 += topScore(strengths, root, 3);
                    ++figures.hits;
                }
                send(0x90, root, 100);
                _suggestor.strengths(root, strengths);
                send(0x80, root, 0);
                scored = true;
            }
        }
        KeyState::INSTANCE()->playMode(false);
        if (figures.hits > 0) {
            figures.top1 /= static_cast<double>(figures.hits);
            figures.top3 /= static_cast<double>(figures.hits);
        }
        return figures;
    }

private:
    // One message from the controller on the pad's note, then the display's share of it.
    void send(unsigned char status, unsigned int pad, unsigned char velocity)
    {
        std::vector<unsigned char> message { status, static_cast<unsigned char>(36 + pad),
            velocity };
        MidiEngine::callback(0.0, &message, &_engine);
        _pads.drainEvents();
    }

    MidiEngine _engine;
    PadController _pads;
    ChordSelector _selector;
    PadStatistics _statistics;
    ChordSuggestor _suggestor;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " FILE [FILE...]" << std::endl;
        return 2;
    }
    // No MIDI system: the pads play into the engine's send hook, and this thread owns them.
    setenv("JACK_DEFAULT_SERVER", ("pmx-bench-none-" + std::to_string(getpid())).c_str(), 1);
    const std::pair<SuggestMode, const char*> modes[] = {
        { SuggestMode::TONAL, "tonal" },
        { SuggestMode::STATISTICAL, "statistical" },
        { SuggestMode::LEARNED, "learned" },
    };
    int code = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<Song> songs;
        if (!Corpus::read(argv[i], songs)) {
            std::cerr << argv[i] << ": cannot be read" << std::endl;
            code = 2;
            continue;
        }
        for (const auto& [mode, name] : modes) {
            Bench bench(mode);
            const Figures figures = bench.play(songs);
            std::printf("suggest %s mode %s top1 %.3f top3 %.3f hits %ld\n", argv[i], name,
                figures.top1, figures.top3, figures.hits);
            std::fflush(stdout);
        }
    }
    return code;
}
