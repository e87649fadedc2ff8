// Latency of one pad hit: from the entry of the MIDI input callback to the moment the last of the
// chord's four notes is handed to the output. In-process: the engine runs without a MIDI system
// and its send hook stands for the output port, stamping steady_clock at hand-off.
//
//   build/bench/pallomex_latency [hits]
#include "key/KeyState.h"
#include "midi/MidiEngine.h"
#include "midi/MidiLock.h"
#include "pad/gfx/PadControllerObject.h"
#include "pad/midi/MidiRemapper.h"
#include "select/ChordSelector.h"
#include "stat/ChordSuggestor.h"
#include "stat/PadStatBoxPlot.h"
#include "stat/PadStatistics.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const int CHORD_SIZE = 4;

// What the output saw of the current hit. Written under the MIDI lock by the send hook.
struct Output {
    int handed = 0;
    Clock::time_point last;
};

struct Figures {
    long p50, p99, max;
};

Figures figures(std::vector<long>& samples)
{
    std::sort(samples.begin(), samples.end());
    return { samples[samples.size() / 2], samples[samples.size() * 99 / 100], samples.back() };
}

Chord seventh(unsigned int root)
{
    Chord chord;
    for (unsigned int degree : { root, root + 2, root + 4, root + 6 })
        chord.addScaleValue(degree);
    return chord;
}

class Bench {
public:
    Bench()
        : _remapper(_engine)
        , _selector(_engine, _remapper.noteTracker())
        , _boxPlot(_statistics)
        , _suggestor(_remapper, _grid, _selector, _statistics)
    {
        // Hits are counted only in play mode.
        KeyState::INSTANCE()->playMode(true);
        _engine.sendHook([this](const MidiEvent&) {
            ++_output.handed;
            _output.last = Clock::now();
        });
        _remapper.initialize();
        _engine.addListener(&_remapper);
        for (unsigned int id = 0; id < 16; ++id) {
            Chord chord = seventh(id % 7 + 1);
            _remapper.setPadChord(id, chord);
        }
    }

    void addListeners()
    {
        _remapper.addPadEventListener(&_grid);
        _remapper.addPadEventListener(&_statistics);
        _remapper.addPadEventListener(&_suggestor);
    }

    // Four notes sent bare, as a loop that does no routing would send them.
    std::vector<long> floor(int hits)
    {
        std::vector<long> samples;
        samples.reserve(hits);
        for (int i = 0; i < hits; ++i) {
            const Clock::time_point start = Clock::now();
            for (int note : { 60, 64, 67, 71 }) {
                MidiEvent event(0x90, note, 100, 0);
                _engine.sendMidiMessage(event);
            }
            samples.push_back(elapsed(start));
            pause();
        }
        return samples;
    }

    std::vector<long> padHits(int hits)
    {
        std::vector<long> samples;
        samples.reserve(hits);
        for (int i = 0; i < hits; ++i) {
            const unsigned char note = static_cast<unsigned char>(36 + i % 16);
            std::vector<unsigned char> hit { 0x90, note, 100 };
            std::vector<unsigned char> release { 0x80, note, 64 };
            {
                MidiGuard guard(MidiLock::mutex());
                _output.handed = 0;
            }
            const Clock::time_point start = Clock::now();
            MidiEngine::callback(0.0, &hit, &_engine);
            samples.push_back(elapsed(start));
            MidiEngine::callback(0.0, &release, &_engine);
            pause();
        }
        return samples;
    }

    // GUI-side work at twenty-five times the frame rate: chord and key changes, statistics
    // resets, suggestion-mode switches, selector browsing and a frame's copies of display state,
    // each a short critical section.
    void guiLoop(std::atomic<bool>& stop)
    {
        KeyState* keyState = KeyState::INSTANCE();
        for (unsigned int tick = 0; !stop; ++tick) {
            if (tick % 3 == 0) {
                Chord chord = seventh(tick % 7 + 1);
                _remapper.setPadChord(tick % 16, chord);
            } else if (tick % 3 == 1) {
                keyState->key(static_cast<int>(tick % 12));
                _remapper.updatePadChords();
            } else if (tick % 30 == 2) {
                _statistics.reset();
            } else if (tick % 30 == 5) {
                _suggestor.useStats(!_suggestor.isUsingStats());
            } else if (tick % 30 == 8) {
                _selector.next();
            } else {
                _grid.advanceLights();
                _boxPlot.takeData();
                for (unsigned int row = 0; row < 8; ++row)
                    _frameSum += _selector.getColumn(tick % 7)->item(row).look().emission;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    int handed()
    {
        MidiGuard guard(MidiLock::mutex());
        return _output.handed;
    }

private:
    long elapsed(Clock::time_point start)
    {
        MidiGuard guard(MidiLock::mutex());
        if (_output.handed != CHORD_SIZE && _output.handed != 0)
            std::fprintf(stderr, "a hit handed %d notes, not %d\n", _output.handed, CHORD_SIZE);
        _output.handed = 0;
        return std::chrono::duration_cast<std::chrono::nanoseconds>(_output.last - start).count();
    }
    // Pads are not hit back to back: leave the other thread room between hits.
    static void pause()
    {
        const Clock::time_point until = Clock::now() + std::chrono::microseconds(5);
        while (Clock::now() < until) { }
    }

    MidiEngine _engine;
    MidiRemapper _remapper;
    PadControllerObject _grid;
    ChordSelector _selector;
    PadStatistics _statistics;
    PadStatBoxPlot _boxPlot;
    ChordSuggestor _suggestor;
    Output _output;
    float _frameSum = 0;
};

void row(const char* name, Figures f)
{
    std::printf("%-44s %9.2f %9.2f %9.2f\n", name, f.p50 / 1000.0, f.p99 / 1000.0, f.max / 1000.0);
}

} // namespace

int main(int argc, char** argv)
{
    const int hits = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 200000;
    // No MIDI system: the send hook is the output, so nothing outside the process is timed.
    setenv("JACK_DEFAULT_SERVER", ("pmx-bench-none-" + std::to_string(getpid())).c_str(), 1);
    Bench bench;

    bench.floor(hits / 10);
    std::vector<long> floorSamples = bench.floor(hits);
    bench.padHits(hits / 10);
    std::vector<long> alone = bench.padHits(hits);

    bench.addListeners();
    bench.padHits(hits / 10);
    std::vector<long> listened = bench.padHits(hits);

    std::atomic<bool> stop { false };
    std::thread gui([&] { bench.guiLoop(stop); });
    std::vector<long> contended = bench.padHits(hits);
    stop = true;
    gui.join();

    const Figures f = figures(floorSamples), a = figures(alone), l = figures(listened),
                  c = figures(contended);
    std::printf(
        "%d pad hits of a four-note chord, callback entry to last note handed out (us)\n", hits);
    std::printf("%-44s %9s %9s %9s\n", "", "p50", "p99", "max");
    row("floor: four notes sent bare", f);
    row("1 remapper alone", a);
    row("2 with the grid, statistics, plot, suggestor", l);
    row("3 as 2, GUI thread working (every 2 ms)", c);
    const double ratio1 = static_cast<double>(a.p50) / static_cast<double>(f.p50);
    const double ratio1p99 = static_cast<double>(a.p99) / static_cast<double>(f.p99);
    const double ratio3 = static_cast<double>(c.p99) / static_cast<double>(l.p99);
    std::printf("target 1: remapper / floor      p50 %.2fx, p99 %.2fx (within 2x: %s)\n", ratio1,
        ratio1p99, ratio1 <= 2.0 && ratio1p99 <= 2.0 ? "yes" : "NO");
    std::printf("target 3: run 3 p99 / run 2 p99 %.2fx (within 2x: %s)\n", ratio3,
        ratio3 <= 2.0 ? "yes" : "NO");
    return 0;
}
