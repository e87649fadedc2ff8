// Latency of one pad hit: from the entry of the MIDI input callback to the moment the last of the
// chord's four notes is handed to the output. In-process: the engine runs without a MIDI system
// and its send hook stands for the output port, stamping steady_clock at hand-off.
// Run 4 is the longest stall: the GUI side does its worst without a pause (the largest pad set
// loaded again and again, clear all, key and mode changes, frame copies of the lights) while
// busy threads keep every core loaded; the hitting thread asks for SCHED_FIFO, as the MIDI thread
// does in the program.
//
//   build/bench/pallomex_latency [hits]
#include "AllocationCount.h"
#include "app/PadSetFile.h"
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
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const int CHORD_SIZE = 4;
const int WORST_SECONDS = 10;

// What the output saw of the current hit. Written under the MIDI lock by the send hook.
struct Output {
    int handed = 0;
    Clock::time_point last;
};

struct Figures {
    long p50, p99, p999, max;
};

Figures figures(std::vector<long>& samples)
{
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    return { samples[n / 2], samples[n * 99 / 100], samples[n * 999 / 1000], samples.back() };
}

// The largest pad set the reader takes: sixteen pads, every one but the four hit pads with the
// most scale values a chord may have in a file.
std::vector<PadSetFile::Record> largestPadSet()
{
    std::vector<PadSetFile::Record> records;
    for (unsigned int id = 0; id < 16; ++id) {
        PadSetFile::Record record;
        record.id = id;
        record.inputNote = 36 + static_cast<int>(id);
        record.octave = 3;
        record.label = "pad " + std::to_string(id);
        const unsigned int values = id < 4 ? 4 : 1000;
        for (unsigned int i = 0; i < values; ++i)
            record.scaleValues.push_back(static_cast<int>(id < 4 ? 1 + 2 * i : 1 + i % 15));
        records.push_back(record);
    }
    return records;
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

    // Pads 0 to pads - 1 in turn; with a rest, the thread sleeps between hits as the MIDI thread
    // does between messages (a real-time thread that never sleeps would be throttled).
    // A run ends early at the deadline, if any. With waits, each hit first takes the MIDI lock
    // as the callback would, and the time it waited for it is noted: the stall the GUI side causes,
    // apart from the scheduler's.
    std::vector<long> padHits(int hits, int pads = 16, bool rest = false,
        Clock::time_point deadline = Clock::time_point::max(), std::vector<long>* waits = nullptr)
    {
        std::vector<long> samples;
        samples.reserve(hits);
        for (int i = 0; i < hits && Clock::now() < deadline; ++i) {
            const unsigned char note = static_cast<unsigned char>(36 + i % pads);
            std::vector<unsigned char> hit { 0x90, note, 100 };
            std::vector<unsigned char> release { 0x80, note, 64 };
            {
                MidiGuard guard(MidiLock::mutex());
                _output.handed = 0;
            }
            const Clock::time_point start = Clock::now();
            if (waits != nullptr) {
                MidiGuard guard(MidiLock::mutex());
                waits->push_back(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start)
                        .count());
                MidiEngine::callback(0.0, &hit, &_engine);
            } else {
                allocation::counting = true;
                MidiEngine::callback(0.0, &hit, &_engine);
                allocation::counting = false;
            }
            samples.push_back(elapsed(start));
            allocation::counting = waits == nullptr;
            MidiEngine::callback(0.0, &release, &_engine);
            allocation::counting = false;
            if (rest) {
                const timespec nap { 0, 50000 };
                nanosleep(&nap, nullptr);
            } else {
                pause();
            }
        }
        return samples;
    }

    // The GUI side at its worst, without a pause: pad set loads, clear all, key and mode changes
    // and frame copies of the display state, through the operations the program uses.
    void worstGuiLoop(std::atomic<bool>& stop, std::atomic<long>& rounds)
    {
        const std::vector<PadSetFile::Record> records = largestPadSet();
        KeyState* keyState = KeyState::INSTANCE();
        const ScaleModeName modes[] = { MAJOR, MINOR, MINOR_H, LYDIAN };
        for (unsigned int tick = 0; !stop; ++tick) {
            switch (tick % 5) {
            case 0:
                PadSetFile::apply(_remapper, records);
                break;
            case 1:
                keyState->key(static_cast<int>(tick % 12));
                _remapper.updatePadChords();
                break;
            case 2:
                keyState->mode(modes[tick / 5 % 4]);
                _remapper.updatePadChords();
                break;
            case 3:
                _remapper.clearAllData();
                // The hit pads get their chords back at once; the others stay empty until the
                // next load.
                for (unsigned int id = 0; id < 4; ++id) {
                    Chord chord = seventh(id + 1);
                    _remapper.setPadChord(id, chord);
                }
                break;
            default:
                frameCopy();
                break;
            }
            ++rounds;
        }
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
                frameCopy();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void loadLargestPadSet() { PadSetFile::apply(_remapper, largestPadSet()); }

    // What a frame takes of the display state: the pad lights and the box plot's look, each in
    // one short copy under the MIDI lock.
    void frameCopy()
    {
        _grid.advanceLights();
        _boxPlot.takeData();
        // The looks of one column's items, as the selector's frame copies them.
        ChordColumn& column = *_selector.getColumn(_frames++ % _selector.columnCount());
        for (unsigned int row = 0; row < 8; ++row)
            _frameSum += column.item(row).look().emission;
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
    unsigned int _frames = 0;
};

void row(const char* name, Figures f)
{
    std::printf("%-44s %9.2f %9.2f %9.2f %9.2f\n", name, f.p50 / 1000.0, f.p99 / 1000.0,
        f.p999 / 1000.0, f.max / 1000.0);
}

// Whether the calling thread now runs under SCHED_FIFO.
bool realTime()
{
    sched_param param {};
    param.sched_priority = std::max(1, sched_get_priority_min(SCHED_FIFO) + 9);
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

void normalPriority()
{
    sched_param param {};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
}

// Run 4: hits on pads 0 to 3, the largest pad set loaded. Worst: meanwhile the GUI side does its
// worst and every core is kept busy; otherwise nothing else runs (its idle reference).
std::vector<long> run4(
    Bench& bench, int hits, bool worst, bool& fifo, long& guiRounds, std::vector<long>& waits)
{
    std::atomic<bool> stop { false };
    std::atomic<long> rounds { 0 };
    std::vector<std::thread> busy;
    const unsigned int cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned int i = 0; worst && i < cores; ++i)
        busy.emplace_back([&stop] {
            volatile unsigned long spin = 0;
            while (!stop.load(std::memory_order_relaxed))
                spin = spin + 1;
        });
    std::atomic<bool> guiStop { false };
    std::thread gui;
    if (worst)
        gui = std::thread([&] { bench.worstGuiLoop(guiStop, rounds); });
    else
        bench.loadLargestPadSet();
    fifo = realTime();
    // Bounded: a design that stalls for long would otherwise keep every core busy for minutes.
    bench.padHits(hits / 10, 4, true, Clock::now() + std::chrono::seconds(2));
    waits.reserve(hits);
    std::vector<long> samples
        = bench.padHits(hits, 4, true, Clock::now() + std::chrono::seconds(WORST_SECONDS), &waits);
    normalPriority();
    guiStop = true;
    if (gui.joinable())
        gui.join();
    stop = true;
    for (std::thread& t : busy)
        t.join();
    guiRounds = rounds;
    return samples;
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
    allocation::count = 0;
    std::vector<long> alone = bench.padHits(hits);
    const long aloneAllocations = allocation::count.exchange(0);

    bench.addListeners();
    bench.padHits(hits / 10);
    allocation::count = 0;
    std::vector<long> listened = bench.padHits(hits);
    const long listenedAllocations = allocation::count.exchange(0);

    std::atomic<bool> stop { false };
    std::thread gui([&] { bench.guiLoop(stop); });
    std::vector<long> contended = bench.padHits(hits);
    stop = true;
    gui.join();

    bool fifo = false, idleFifo = false;
    long guiRounds = 0, none = 0;
    const int worstHits = std::max(1000, hits / 4);
    std::vector<long> idleWaits, worstWaits;
    std::vector<long> loaded = run4(bench, worstHits, false, idleFifo, none, idleWaits);
    std::vector<long> worst = run4(bench, worstHits, true, fifo, guiRounds, worstWaits);

    const Figures f = figures(floorSamples), a = figures(alone), l = figures(listened),
                  c = figures(contended), i = figures(loaded), w = figures(worst),
                  iw = figures(idleWaits), ww = figures(worstWaits);
    std::printf(
        "%d pad hits of a four-note chord, callback entry to last note handed out (us)\n", hits);
    std::printf("%-44s %9s %9s %9s %9s\n", "", "p50", "p99", "p99.9", "max");
    row("floor: four notes sent bare", f);
    row("1 remapper alone", a);
    row("2 with the grid, statistics, plot, suggestor", l);
    row("3 as 2, GUI thread working (every 2 ms)", c);
    row("4 idle: as 2, largest pad set, pads 0-3 hit", i);
    row("4 as idle 4, GUI at its worst, cores busy", w);
    row("  of which waiting for the MIDI lock, idle", iw);
    row("  of which waiting for the MIDI lock, worst", ww);
    std::printf(
        "run 4: %zu hits in at most %d s, %ld GUI changes, %u busy threads, hitting thread %s\n",
        worst.size(), WORST_SECONDS, guiRounds, std::max(1u, std::thread::hardware_concurrency()),
        fifo && idleFifo ? "SCHED_FIFO" : "at normal priority (SCHED_FIFO refused)");
    std::printf("allocations in the callback, hit and release, runs 1 and 2: %.2f and %.2f a hit "
                "(target 0)\n",
        static_cast<double>(aloneAllocations) / hits,
        static_cast<double>(listenedAllocations) / hits);
    const double ratio1 = static_cast<double>(a.p50) / static_cast<double>(f.p50);
    const double ratio1p99 = static_cast<double>(a.p99) / static_cast<double>(f.p99);
    const double ratio3 = static_cast<double>(c.p99) / static_cast<double>(l.p99);
    std::printf("target 1: remapper / floor      p50 %.2fx, p99 %.2fx (within 2x: %s)\n", ratio1,
        ratio1p99, ratio1 <= 2.0 && ratio1p99 <= 2.0 ? "yes" : "NO");
    std::printf("target 3: run 3 p99 / run 2 p99 %.2fx (within 2x: %s)\n", ratio3,
        ratio3 <= 2.0 ? "yes" : "NO");
    std::printf(
        "target 4: run 4 max %.3f ms, of it waiting for the lock %.3f ms (under 1 ms: %s)\n",
        w.max / 1e6, ww.max / 1e6, w.max < 1000000 ? "yes" : "NO");
    return 0;
}
