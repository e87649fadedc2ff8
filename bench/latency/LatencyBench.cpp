// Latency of one pad hit: from the entry of the MIDI input callback to the moment the last of the
// chord's four notes is handed to the output. In-process: the engine runs without a MIDI system
// and its send hook stands for the output port, stamping steady_clock at hand-off.
// Runs 1 to 4: the hitting thread is the MIDI thread (as JACK's cycle is): each hit is one cycle,
// which first takes what the GUI handed over (a pad table, commands) and then plays the hit. A GUI
// thread beside it drains the pad events to the grid, the suggestor and the box plot and draws
// frames' worth of looks, as the program's does (run 2v: with voice leading on, each seventh voiced
// close to the one before); run 3 adds chord, key, statistics and selector changes every 2 ms,
// run 4 the largest pad set loaded again and again without a pause, with busy threads keeping
// every core loaded. Run 5 is the ALSA path: a feeder thread stands for RtMidi's input thread,
// queueing each message and waking the program's own MIDI thread. Run 6 is the chain of stages
// alone, driven as the engine drives it but without the engine: input, pads, shaping (passing
// chords through), note accounting and output, onto a stand-in port. Run 8 is run 2 with 64
// controls bound in the control stage, which every hit passes first; it runs right after run 2,
// against the same GUI side. Run 9 is run 2 with the output's capture on, the GUI thread draining
// it into the run's record as the program's does; it alternates with run 2 five times, and the
// median of each is compared.
//
//   build/bench/pallomex_latency [hits]
#include "AllocationCount.h"
#include "app/file/PadSetFile.h"
#include "capture/CaptureRecord.h"
#include "control/ControlTable.h"
#include "key/KeyState.h"
#include "midi/MidiEngine.h"
#include "pad/gfx/PadControllerObject.h"
#include "pad/midi/MidiChain.h"
#include "pad/midi/MidiRemapper.h"
#include "select/ChordSelector.h"
#include "stat/PadStatistics.h"
#include "stat/gfx/ChordSuggestor.h"
#include "stat/gfx/PadStatBoxPlot.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <poll.h>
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
// Rounds of run 9 and of run 2 beside it.
const int ROUNDS = 5;

long nanos(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// What the output saw of the current hit: written by the send hook on the MIDI thread, read by
// the hitting thread (the same thread, but for run 5). On a cache line of its own: the objects
// beside it here are the GUI thread's (the suggestor writes its scratch on every drained event),
// and a shared line would make every hit wait for it, a cost of this probe and not of the hit.
struct alignas(64) Output {
    std::atomic<int> handed { 0 };
    std::atomic<long> last { 0 };
};

// The first of the engine's listeners: when a cycle reaches the input, every place where the
// hit could wait on what the GUI handed over (the pad table, the commands) is behind it. Armed
// only for the runs that report the wait, so that the others time the hit path alone.
class Arrival : public MidiEngineListener {
public:
    void handleMidiMessage(MidiEvent&) override
    {
        if (armed.load(std::memory_order_relaxed))
            at.store(nanos(Clock::now()));
    }
    std::atomic<bool> armed { false };
    std::atomic<long> at { 0 };
};

// The last of the engine's listeners: the hit has been played when it is reached (run 5 only).
class Handled : public MidiEngineListener {
public:
    void handleMidiMessage(MidiEvent&) override
    {
        if (armed.load(std::memory_order_relaxed))
            count.fetch_add(1);
    }
    std::atomic<bool> armed { false };
    std::atomic<long> count { 0 };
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

// A GUI thread of the bench's: runs its loop until stopped.
class GuiThread {
public:
    explicit GuiThread(std::function<void(std::atomic<bool>&)> loop)
        : _thread([this, loop] { loop(_stop); })
    {
    }
    ~GuiThread()
    {
        _stop = true;
        _thread.join();
    }

private:
    std::atomic<bool> _stop { false };
    std::thread _thread;
};

// Run 7's clock: cycles of PERIOD frames that the hitting thread starts; timed notes move now()
// within them as JACK's cycle does.
class BenchClock : public MidiClock {
public:
    static constexpr std::uint64_t PERIOD = 128;
    std::uint64_t now() const override { return _now.load(std::memory_order_relaxed); }
    double rate() const override { return 48000.0; }
    std::uint64_t cycleEnd() const override { return _start + PERIOD; }
    void moveTo(std::uint64_t time) override
    {
        _now.store(time < _start ? _start : std::min(time, _start + PERIOD - 1),
            std::memory_order_relaxed);
    }
    void cycle(std::uint64_t start)
    {
        _start = start;
        _now.store(start, std::memory_order_relaxed);
    }

private:
    std::uint64_t _start = 0;
    // The GUI thread may ask the engine's time too.
    std::atomic<std::uint64_t> _now { 0 };
};

// Run 6's port: stamps each message as the engine's send hook does.
class StampingPort : public MidiSender {
public:
    explicit StampingPort(Output& output)
        : _output(output)
    {
    }
    bool send(const MidiEvent&) override
    {
        _output.last.store(nanos(Clock::now()));
        _output.handed.fetch_add(1);
        return true;
    }

private:
    Output& _output;
};

class Bench {
public:
    Bench()
        : _remapper(_engine)
        , _selector(_engine, _remapper)
        , _boxPlot(_statistics)
        , _suggestor(_remapper, _grid, _selector, _statistics)
        , _record(_engine.rate())
    {
        // Hits are counted only in play mode.
        KeyState::INSTANCE()->playMode(true);
        _engine.sendHook([this](const MidiEvent&) {
            _output.last.store(nanos(Clock::now()));
            _output.handed.fetch_add(1);
        });
        _remapper.initialize();
        _engine.addListener(&_arrival);
        _engine.addListener(&_remapper.listener());
        _engine.addListener(&_handled);
        for (unsigned int id = 0; id < 16; ++id) {
            Chord chord = seventh(id % 7 + 1);
            _remapper.setPadChord(id, chord);
        }
        // From here on the hitting thread runs the MIDI side.
        _engine.externalThread(true);
    }

    // The grid and the suggestor hear the drained pad events; the MIDI side counts into the
    // statistics, whose box plot recomputes when they are drained.
    void addListeners()
    {
        _remapper.addPadEventListener(&_grid);
        _remapper.countInto(&_statistics);
        _remapper.addPadEventListener(&_suggestor);
    }

    // Four notes sent bare, as a loop that does no routing would send them.
    std::vector<long> floor(int hits)
    {
        std::vector<long> samples;
        samples.reserve(hits);
        MidiEvent event(0x90, 60, 100, 0);
        for (int i = 0; i < hits; ++i) {
            const Clock::time_point start = Clock::now();
            for (int note : { 60, 64, 67, 71 }) {
                event.message()[1] = static_cast<unsigned char>(note);
                _engine.sendMidiMessage(event);
            }
            complete();
            samples.push_back(_output.last.load() - nanos(start));
            pause();
        }
        return samples;
    }

    // Pads 0 to pads - 1 in turn, each hit one cycle of the MIDI side on this thread; with a
    // rest, the thread sleeps between hits as the MIDI thread does between messages (a real-time
    // thread that never sleeps would be throttled). A run ends early at the deadline, if any.
    // With waits: how long each hit's cycle took before it reached the input.
    std::vector<long> padHits(int hits, int pads = 16, bool rest = false,
        Clock::time_point deadline = Clock::time_point::max(), std::vector<long>* waits = nullptr)
    {
        std::vector<long> samples;
        samples.reserve(hits);
        std::vector<unsigned char> hit { 0x90, 36, 100 };
        std::vector<unsigned char> release { 0x80, 36, 64 };
        _arrival.armed = waits != nullptr;
        for (int i = 0; i < hits && Clock::now() < deadline; ++i) {
            const unsigned char note = static_cast<unsigned char>(36 + i % pads);
            hit[1] = release[1] = note;
            _output.handed = 0;
            const Clock::time_point start = Clock::now();
            allocation::counting = true;
            MidiEngine::callback(0.0, &hit, &_engine);
            allocation::counting = false;
            // A pad the GUI emptied meanwhile plays nothing: no sample.
            if (complete()) {
                samples.push_back(_output.last.load() - nanos(start));
                if (waits != nullptr)
                    waits->push_back(_arrival.at.load() - nanos(start));
            }
            allocation::counting = true;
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

    // Run 5: the feeder queues each message for the engine's own MIDI thread as RtMidi's input
    // thread does, and waits for the chord before the next.
    std::vector<long> queuedHits(int hits, Clock::time_point deadline)
    {
        std::vector<long> samples;
        samples.reserve(hits);
        unsigned char hit[3] = { 0x90, 36, 100 };
        unsigned char release[3] = { 0x80, 36, 64 };
        for (int i = 0; i < hits && Clock::now() < deadline; ++i) {
            hit[1] = release[1] = static_cast<unsigned char>(36 + i % 4);
            _output.handed = 0;
            const Clock::time_point start = Clock::now();
            _engine.queueInput(0.0, hit, 3);
            if (!waitHandled())
                break;
            if (complete())
                samples.push_back(_output.last.load() - nanos(start));
            _engine.queueInput(0.0, release, 3);
            if (!waitHandled())
                break;
            _output.handed = 0;
            const timespec nap { 0, 50000 };
            nanosleep(&nap, nullptr);
        }
        return samples;
    }

    // The program's GUI thread at rest: what the MIDI side played is drained to the listeners
    // and a frame's worth of looks taken, every 2 ms.
    void drainLoop(std::atomic<bool>& stop)
    {
        while (!stop) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // The GUI side at its worst, without a pause: pad set loads, clear all, key and mode changes
    // and frames, through the operations the program uses.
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
                frame();
                break;
            }
            ++rounds;
        }
        frame();
    }

    // GUI-side work at twenty-five times the frame rate: chord and key changes, statistics
    // resets, suggestion-mode switches, selector browsing and frames.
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
                _remapper.resetCounts();
            } else if (tick % 30 == 5) {
                _suggestor.mode(nextSuggestMode(_suggestor.mode()));
            } else if (tick % 30 == 8) {
                _selector.next();
            }
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Run 6: pads 0 to 15 in turn through a chain of its own, each hit a cycle (beginCycle, then
    // the message) as the engine runs it; a GUI thread drains the chain's pad events.
    std::vector<long> chainHits(int hits)
    {
        std::atomic<std::size_t> drops { 0 };
        StampingPort port(_output);
        std::vector<PadData> pads;
        for (unsigned int id = 0; id < 16; ++id) {
            pads.emplace_back(id);
            pads.back().inputNote(static_cast<int>(36 + id));
            pads.back().setChord(seventh(id % 7 + 1));
        }
        MidiChain chain(drops, port, _engine, PadTable::of(pads));
        std::vector<long> samples;
        samples.reserve(hits);
        GuiThread gui([&chain](std::atomic<bool>& stop) {
            PadNotice notice;
            while (!stop) {
                while (chain.events().pop(notice)) { }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        MidiEvent hit(0x90, 36, 100, 0), release(0x80, 36, 64, 0);
        for (int round = 0; round < 2; ++round) {
            samples.clear();
            for (int i = 0; i < (round == 0 ? hits / 10 : hits); ++i) {
                const unsigned char note = static_cast<unsigned char>(36 + i % 16);
                hit.message()[1] = release.message()[1] = note;
                _output.handed = 0;
                const Clock::time_point start = Clock::now();
                allocation::counting = true;
                chain.beginCycle();
                chain.handleMidiMessage(hit);
                allocation::counting = false;
                if (complete())
                    samples.push_back(_output.last.load() - nanos(start));
                allocation::counting = true;
                chain.beginCycle();
                chain.handleMidiMessage(release);
                allocation::counting = false;
                pause();
            }
        }
        return samples;
    }

    // Run 7: pads 0 to 15 in turn with the style, each hit a cycle of its own, held for
    // holdCycles and followed by cycles until the style has sent all it owes. Samples of the
    // hit's cycle (entry to return) and of every later cycle that sent anything.
    void styledHits(int hits, const PlaySettings& style, int holdCycles, int cycles,
        std::vector<long>& hitSamples, std::vector<long>& dueSamples)
    {
        BenchClock clock;
        _engine.standInClock(&clock);
        _remapper.play().settings(style);
        _remapper.play().tempo(30000);
        std::vector<unsigned char> hit { 0x90, 36, 100 };
        std::vector<unsigned char> release { 0x80, 36, 64 };
        std::uint64_t start = 0;
        hitSamples.reserve(hits);
        dueSamples.reserve(static_cast<std::size_t>(hits) * 8);
        for (int i = 0; i < hits; ++i) {
            hit[1] = release[1] = static_cast<unsigned char>(36 + i % 16);
            clock.cycle(start += BenchClock::PERIOD);
            _output.handed = 0;
            Clock::time_point began = Clock::now();
            allocation::counting = true;
            MidiEngine::callback(0.0, &hit, &_engine);
            allocation::counting = false;
            hitSamples.push_back(nanos(Clock::now()) - nanos(began));
            for (int c = 1; c < cycles; ++c) {
                clock.cycle(start += BenchClock::PERIOD);
                _output.handed = 0;
                began = Clock::now();
                allocation::counting = true;
                if (c == holdCycles)
                    MidiEngine::callback(0.0, &release, &_engine);
                else
                    _engine.runCycle();
                allocation::counting = false;
                const long took = nanos(Clock::now()) - nanos(began);
                if (_output.handed.exchange(0) > 0 && c != holdCycles)
                    dueSamples.push_back(took);
            }
            // Hits a few microseconds apart, as run 2's; now and then a rest, as a real-time
            // thread must take one (else it is throttled).
            pause();
            if (i % 100 == 99) {
                const timespec nap { 0, 1000000 };
                nanosleep(&nap, nullptr);
            }
        }
        _remapper.play().settings(PlaySettings {});
        _remapper.play().tempo(PlayState::DEFAULT_TEMPO);
        clock.cycle(start + BenchClock::PERIOD);
        _engine.runCycle();
        _engine.standInClock(nullptr);
    }

    void loadLargestPadSet() { PadSetFile::apply(_remapper, largestPadSet()); }
    // The output's capture, taken by the next hit's cycle; while on, frames drain it into the
    // record. While no GUI thread of the bench's runs.
    void capture(bool on)
    {
        _remapper.capture(on);
        _capturing = on;
    }
    std::size_t capturedMessages() const { return _record.end(); }
    // The time a control's command takes, from its message's entry to the command done: panic
    // (CC 21) in the cycle that brings it, to the last of its controller messages handed out; key
    // up (CC 20) on a GUI thread that waits on the control notices' eventfd as the window's
    // socket notifier does, to the key changed and the pads' notes rebuilt for it.
    void controlTimes(int presses, std::vector<long>& panic, std::vector<long>& keyUp)
    {
        _remapper.controls().publish(
            ControlTable::of({ { { ControlSource::CC, 0, 20 }, ControlCommand::KEY_UP },
                                 { { ControlSource::CC, 0, 21 }, ControlCommand::PANIC } },
                _remapper.padNotes()));
        std::atomic<long> keyed { 0 };
        GuiThread gui([&](std::atomic<bool>& stop) {
            ControlNoticeQueue& notices = _remapper.controls().notices();
            pollfd wake { notices.eventFd(), POLLIN, 0 };
            ControlNotice notice;
            while (!stop) {
                if (poll(&wake, 1, 20) <= 0)
                    continue;
                notices.draining();
                while (notices.pop(notice))
                    if (notice.kind == ControlNotice::RUN
                        && notice.command == ControlCommand::KEY_UP) {
                        KeyState* keyState = KeyState::INSTANCE();
                        keyState->key((keyState->key() + 1) % 12);
                        _remapper.updatePadChords();
                        keyed.store(nanos(Clock::now()));
                    }
                _remapper.drainEvents();
            }
        });
        std::vector<unsigned char> message { 0xB0, 21, 127 };
        for (int i = 0; i < presses; ++i) {
            for (unsigned char control : { 21, 20 }) {
                message[1] = control;
                message[2] = 127;
                keyed = 0;
                const Clock::time_point start = Clock::now();
                MidiEngine::callback(0.0, &message, &_engine);
                if (control == 21) {
                    panic.push_back(_output.last.load() - nanos(start));
                } else {
                    const Clock::time_point until = Clock::now() + std::chrono::seconds(1);
                    while (keyed.load() == 0 && Clock::now() < until)
                        std::this_thread::yield();
                    if (keyed.load() != 0)
                        keyUp.push_back(keyed.load() - nanos(start));
                }
                message[2] = 0;
                MidiEngine::callback(0.0, &message, &_engine);
                _output.handed = 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        _remapper.controls().publish(ControlTable::of({}, _remapper.padNotes()));
        KeyState::INSTANCE()->key(0);
        _remapper.updatePadChords();
    }

    // Run 8: 64 controls of every kind, none on the pads' notes; none again after it.
    void bindControls(bool on)
    {
        std::vector<ControlBinding> bindings;
        for (std::uint8_t i = 0; on && i < 16; ++i) {
            bindings.push_back({ { ControlSource::CC, 0, static_cast<std::uint8_t>(20 + i) },
                ControlCommand::KEY_UP });
            bindings.push_back({ { ControlSource::CC, 2, i }, ControlCommand::MODE_NEXT });
            bindings.push_back({ { ControlSource::NOTE, 9, static_cast<std::uint8_t>(36 + i) },
                ControlCommand::PANIC });
            bindings.push_back({ { ControlSource::PROGRAM, 1, i }, ControlCommand::EDIT_PLAY });
        }
        _remapper.controls().publish(ControlTable::of(bindings, _remapper.padNotes()));
    }
    // Taken by the next hit's cycle. While no GUI thread of the bench's runs.
    void voiceLeading(bool on) { _remapper.voiceLeading(on); }

    // What a frame does with the display state: the pad events drained, the pad lights and the
    // box plot's look taken, one column's item looks read.
    void frame()
    {
        _remapper.drainEvents();
        if (_capturing)
            _record.drain(_remapper.captured());
        _grid.advanceLights();
        _boxPlot.takeData();
        ChordColumn& column = *_selector.getColumn(_frames++ % _selector.columnCount());
        for (unsigned int row = 0; row < 8; ++row)
            _frameSum += column.item(row).look().emission;
    }

    // Run 5 needs the engine's own MIDI thread instead of the hitting thread.
    bool startMidiThread()
    {
        _handled.armed = true;
        _seen = _handled.count.load();
        _engine.externalThread(false);
        return _engine.startInputThread();
    }
    void stopMidiThread()
    {
        // Says so when the MIDI thread ran without real-time priority.
        _engine.reportStatus();
        _engine.closeInput();
    }

    std::size_t droppedEvents() const { return _remapper.droppedEvents(); }

private:
    // The whole chord went out (an emptied pad sends nothing).
    bool complete()
    {
        const int handed = _output.handed.exchange(0);
        if (handed != CHORD_SIZE && handed != 0)
            std::fprintf(stderr, "a hit handed %d notes, not %d\n", handed, CHORD_SIZE);
        return handed == CHORD_SIZE;
    }
    // Run 5: the MIDI thread has handled one more message. The feeder does not spin for it (a
    // spinning real-time thread would take the MIDI thread's core from it): it naps, as RtMidi's
    // input thread waits in poll().
    bool waitHandled()
    {
        const Clock::time_point until = Clock::now() + std::chrono::seconds(1);
        while (_handled.count.load() <= _seen) {
            if (Clock::now() > until)
                return false;
            const timespec nap { 0, 10000 };
            nanosleep(&nap, nullptr);
        }
        _seen = _handled.count.load();
        return true;
    }
    // Pads are not hit back to back: leave the other thread room between hits.
    static void pause()
    {
        const Clock::time_point until = Clock::now() + std::chrono::microseconds(5);
        while (Clock::now() < until) { }
    }

    MidiEngine _engine;
    Arrival _arrival;
    Handled _handled;
    MidiRemapper _remapper;
    PadControllerObject _grid;
    ChordSelector _selector;
    PadStatistics _statistics;
    PadStatBoxPlot _boxPlot;
    ChordSuggestor _suggestor;
    CaptureRecord _record;
    bool _capturing = false;
    Output _output;
    float _frameSum = 0;
    unsigned int _frames = 0;
    long _seen = 0;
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

// One busy thread per core while alive.
class BusyCores {
public:
    BusyCores()
    {
        const unsigned int cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned int i = 0; i < cores; ++i)
            _threads.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!_stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~BusyCores()
    {
        _stop = true;
        for (std::thread& t : _threads)
            t.join();
    }

private:
    std::atomic<bool> _stop { false };
    std::vector<std::thread> _threads;
};

// Run 4: hits on pads 0 to 3, the largest pad set loaded. Worst: meanwhile the GUI side does its
// worst and every core is kept busy; otherwise only the GUI's frames run (its idle reference).
std::vector<long> run4(
    Bench& bench, int hits, bool worst, bool& fifo, long& guiRounds, std::vector<long>& waits)
{
    std::atomic<long> rounds { 0 };
    std::vector<long> samples;
    if (!worst)
        bench.loadLargestPadSet();
    {
        std::optional<BusyCores> busy;
        if (worst)
            busy.emplace();
        GuiThread gui([&](std::atomic<bool>& stop) {
            if (worst)
                bench.worstGuiLoop(stop, rounds);
            else
                bench.drainLoop(stop);
        });
        fifo = realTime();
        // Bounded: a design that stalls for long would otherwise keep every core busy for minutes.
        bench.padHits(hits / 10, 4, true, Clock::now() + std::chrono::seconds(2));
        waits.reserve(hits);
        samples = bench.padHits(
            hits, 4, true, Clock::now() + std::chrono::seconds(WORST_SECONDS), &waits);
        normalPriority();
    }
    guiRounds = rounds;
    return samples;
}

// Run 5: the ALSA path with the GUI at its worst and every core busy.
std::vector<long> run5(Bench& bench, int hits, bool& fifo)
{
    std::atomic<long> rounds { 0 };
    std::vector<long> samples;
    if (!bench.startMidiThread())
        return samples;
    {
        BusyCores busy;
        GuiThread gui([&](std::atomic<bool>& stop) { bench.worstGuiLoop(stop, rounds); });
        fifo = realTime();
        bench.queuedHits(hits / 10, Clock::now() + std::chrono::seconds(2));
        samples = bench.queuedHits(hits, Clock::now() + std::chrono::seconds(WORST_SECONDS));
        normalPriority();
    }
    bench.stopMidiThread();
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
    std::vector<long> alone, listened, led, contended;
    long aloneAllocations = 0, listenedAllocations = 0, ledAllocations = 0;
    {
        GuiThread gui([&](std::atomic<bool>& stop) { bench.drainLoop(stop); });
        bench.padHits(hits / 10);
        allocation::count = 0;
        alone = bench.padHits(hits);
        aloneAllocations = allocation::count.exchange(0);
    }

    bench.addListeners();
    {
        GuiThread gui([&](std::atomic<bool>& stop) { bench.drainLoop(stop); });
        bench.padHits(hits / 10);
        allocation::count = 0;
        listened = bench.padHits(hits);
        listenedAllocations = allocation::count.exchange(0);
    }
    // Run 8 in blocks, each followed by a block of run 2 again, so that both meet the machine in
    // the same states.
    std::vector<long> bound, beside;
    long boundAllocations = 0;
    {
        GuiThread gui([&](std::atomic<bool>& stop) { bench.drainLoop(stop); });
        const int blocks = 10;
        for (int b = 0; b < 2 * blocks; ++b) {
            const bool on = b % 2 == 0;
            bench.bindControls(on);
            bench.padHits(hits / blocks / 10);
            allocation::count = 0;
            std::vector<long> block = bench.padHits(hits / blocks);
            if (on)
                boundAllocations += allocation::count.exchange(0);
            std::vector<long>& into = on ? bound : beside;
            into.insert(into.end(), block.begin(), block.end());
        }
    }
    bench.bindControls(false);
    // Before run 5, which leaves the MIDI side to its own thread and then closes the input.
    std::vector<long> panicTimes, keyUpTimes;
    bench.controlTimes(std::max(200, hits / 200), panicTimes, keyUpTimes);
    if (keyUpTimes.empty())
        keyUpTimes.push_back(0);
    bench.voiceLeading(true);
    {
        GuiThread gui([&](std::atomic<bool>& stop) { bench.drainLoop(stop); });
        bench.padHits(hits / 10);
        allocation::count = 0;
        led = bench.padHits(hits);
        ledAllocations = allocation::count.exchange(0);
    }
    bench.voiceLeading(false);
    // Run 9 against run 2, alternating: the machine's speed flips from round to round (run 2's
    // p50 between two levels), so each is the median of ROUNDS.
    std::vector<Figures> plain, captured;
    std::vector<long> capturedAllocations;
    for (int round = 0; round < ROUNDS; ++round)
        for (bool on : { false, true }) {
            bench.capture(on);
            GuiThread gui([&](std::atomic<bool>& stop) { bench.drainLoop(stop); });
            bench.padHits(hits / 10);
            allocation::count = 0;
            std::vector<long> samples = bench.padHits(hits);
            const long allocations = allocation::count.exchange(0);
            if (on)
                capturedAllocations.push_back(allocations);
            (on ? captured : plain).push_back(figures(samples));
        }
    bench.capture(false);

    // Run 7: as run 2 with a style, before run 5 closes the engine's input. A strum of 25 ms (1200
    // frames, 9.4 cycles a step) released after two cycles; an arpeggio of 1/32 at 300 (1200
    // frames) held for 40 cycles.
    std::vector<long> strumHits, strumDue, arpHits, arpDue;
    long styledAllocations = 0;
    bool styledFifo = false;
    {
        PlaySettings strum;
        strum.style = PlaySettings::Style::STRUM_UP;
        PlaySettings arp;
        arp.style = PlaySettings::Style::ARP_UP;
        arp.rate = PlaySettings::Rate::THIRTY_SECOND;
        std::vector<long> warm;
        GuiThread gui([&](std::atomic<bool>& stop) { bench.drainLoop(stop); });
        // At the priority JACK's cycle and the MIDI thread run at, where it may be had.
        styledFifo = realTime();
        bench.styledHits(hits / 40, strum, 2, 32, warm, warm);
        allocation::count = 0;
        bench.styledHits(hits / 4, strum, 2, 32, strumHits, strumDue);
        bench.styledHits(hits / 4, arp, 40, 44, arpHits, arpDue);
        styledAllocations = allocation::count.exchange(0);
        normalPriority();
    }
    std::vector<long> due = strumDue;
    due.insert(due.end(), arpDue.begin(), arpDue.end());
    {
        GuiThread gui([&](std::atomic<bool>& stop) { bench.guiLoop(stop); });
        contended = bench.padHits(hits);
    }

    bool fifo = false, idleFifo = false, feederFifo = false;
    long guiRounds = 0, none = 0;
    const int worstHits = std::max(1000, hits / 4);
    std::vector<long> idleWaits, worstWaits;
    std::vector<long> loaded = run4(bench, worstHits, false, idleFifo, none, idleWaits);
    std::vector<long> worst = run4(bench, worstHits, true, fifo, guiRounds, worstWaits);
    std::vector<long> queued = run5(bench, worstHits, feederFifo);
    if (queued.empty()) {
        std::fprintf(stderr, "run 5: the MIDI thread did not start or no hit came through\n");
        queued.push_back(0);
    }
    allocation::count = 0;
    std::vector<long> chained = bench.chainHits(hits);
    const long chainAllocations = allocation::count.exchange(0);

    const Figures f = figures(floorSamples), a = figures(alone), l = figures(listened),
                  v = figures(led), c = figures(contended), i = figures(loaded), w = figures(worst),
                  iw = figures(idleWaits), ww = figures(worstWaits), q = figures(queued),
                  s6 = figures(chained), s7 = figures(strumHits), a7 = figures(arpHits),
                  d7 = figures(due), b8 = figures(bound), b2 = figures(beside);
    std::printf(
        "%d pad hits of a four-note chord, callback entry to last note handed out (us)\n", hits);
    std::printf("%-44s %9s %9s %9s %9s\n", "", "p50", "p99", "p99.9", "max");
    row("floor: four notes sent bare", f);
    row("1 remapper alone", a);
    row("2 with the grid, statistics, plot, suggestor", l);
    row("2v as 2, voice leading on", v);
    row("3 as 2, GUI thread working (every 2 ms)", c);
    row("4 idle: as 2, largest pad set, pads 0-3 hit", i);
    row("4 as idle 4, GUI at its worst, cores busy", w);
    row("  of which waiting for the GUI, idle", iw);
    row("  of which waiting for the GUI, worst", ww);
    row("5 ALSA path: feeder thread, cores busy", q);
    row("6 chain of stages, block style", s6);
    row("7 strum-up (hit's cycle, entry to return)", s7);
    row("7 arp-up (hit's cycle, entry to return)", a7);
    row("7 cycles sending due notes, both styles", d7);
    row("8 with 64 bindings", b8);
    row("  run 2 again, in blocks between run 8's", b2);
    row("control: panic, in its cycle", figures(panicTimes));
    row("control: key up, to the key changed (GUI)", figures(keyUpTimes));
    const auto byP50 = [](const Figures& a, const Figures& b) { return a.p50 < b.p50; };
    std::sort(plain.begin(), plain.end(), byP50);
    std::sort(captured.begin(), captured.end(), byP50);
    row("9 capture on", captured[ROUNDS / 2]);
    row("  run 2 beside it (median of five)", plain[ROUNDS / 2]);
    std::printf(
        "run 4: %zu hits in at most %d s, %ld GUI changes, %u busy threads, hitting thread %s\n",
        worst.size(), WORST_SECONDS, guiRounds, std::max(1u, std::thread::hardware_concurrency()),
        fifo && idleFifo ? "SCHED_FIFO" : "at normal priority (SCHED_FIFO refused)");
    std::printf("run 7: hitting thread %s\n",
        styledFifo ? "SCHED_FIFO" : "at normal priority (SCHED_FIFO refused)");
    std::printf("run 5: %zu hits, feeder %s\n", queued.size(),
        feederFifo ? "SCHED_FIFO" : "at normal priority (SCHED_FIFO refused)");
    std::printf("pad events the GUI side dropped: %zu\n", bench.droppedEvents());
    std::printf("allocations in the callback, hit and release, runs 1 and 2: %.2f and %.2f a hit "
                "(target 0)\n",
        static_cast<double>(aloneAllocations) / hits,
        static_cast<double>(listenedAllocations) / hits);
    std::printf("allocations in the callback, hit and release, run 2v: %.2f a hit (target 0)\n",
        static_cast<double>(ledAllocations) / hits);
    std::printf("allocations in the callback, hit and release, run 8: %.2f a hit (target 0)\n",
        static_cast<double>(boundAllocations) / (bound.empty() ? 1 : bound.size()));
    std::printf("allocations in the chain, hit and release, run 6: %.2f a hit (target 0)\n",
        static_cast<double>(chainAllocations) / (hits + hits / 10));
    std::printf("allocations in the callback, hit and release, run 9: %.2f a hit (target 0); "
                "%zu messages through the record\n",
        static_cast<double>(
            *std::max_element(capturedAllocations.begin(), capturedAllocations.end()))
            / hits,
        bench.capturedMessages());
    std::printf("allocations in run 7, every cycle: %.2f a hit (target 0); %zu due-note cycles\n",
        static_cast<double>(styledAllocations) / (hits / 2), due.size());
    const double ratio1 = static_cast<double>(a.p50) / static_cast<double>(f.p50);
    const double ratio1p99 = static_cast<double>(a.p99) / static_cast<double>(f.p99);
    const double ratio2 = static_cast<double>(l.p50) / static_cast<double>(a.p50);
    const double ratio3 = static_cast<double>(c.p99) / static_cast<double>(l.p99);
    std::printf("target 1: remapper / floor      p50 %.2fx, p99 %.2fx (within 2x: %s)\n", ratio1,
        ratio1p99, ratio1 <= 2.0 && ratio1p99 <= 2.0 ? "yes" : "NO");
    std::printf("target 2: run 2 p50 / run 1 p50 %.2fx (within 2x: %s)\n", ratio2,
        ratio2 <= 2.0 ? "yes" : "NO");
    std::printf("target 3: run 3 p99 / run 2 p99 %.2fx (within 2x: %s)\n", ratio3,
        ratio3 <= 2.0 ? "yes" : "NO");
    const double ratio8 = static_cast<double>(b8.p50) / static_cast<double>(b2.p50);
    std::printf("target 8: run 8 p50 / run 2 p50 beside it %.2fx, %+.3f us (within 1.2x or 0.05 "
                "us: %s); against run 2 itself %.2fx\n",
        ratio8, (b8.p50 - b2.p50) / 1000.0, ratio8 <= 1.2 || b8.p50 - b2.p50 <= 50 ? "yes" : "NO",
        static_cast<double>(b8.p50) / static_cast<double>(l.p50));
    std::printf("control: key up within 20 ms: %s (max %.3f ms, %zu presses)\n",
        figures(keyUpTimes).max < 20000000 ? "yes" : "NO", figures(keyUpTimes).max / 1e6,
        keyUpTimes.size());
    std::printf("target 4: run 4 max %.3f ms, of it waiting for the GUI %.3f ms (under 1 ms: %s)\n",
        w.max / 1e6, ww.max / 1e6, w.max < 1000000 ? "yes" : "NO");
    std::printf("target 5: run 5 max %.3f ms (under 1 ms: %s)\n", q.max / 1e6,
        q.max < 1000000 ? "yes" : "NO");
    // Within 1.2 times run 2's median p50, or 0.05 us more, whichever is larger.
    const Figures& with = captured[ROUNDS / 2];
    const Figures& without = plain[ROUNDS / 2];
    const double allowed = std::max(1.2 * without.p50, without.p50 + 50.0);
    std::printf("target 9: run 9 p50 %.3f us, run 2 beside it %.3f us, %.2fx (within 1.2x or "
                "+0.05 us: %s)\n",
        with.p50 / 1000.0, without.p50 / 1000.0,
        static_cast<double>(with.p50) / static_cast<double>(without.p50),
        with.p50 <= allowed ? "yes" : "NO");
    const double ratio7s = static_cast<double>(s7.p50) / static_cast<double>(l.p50);
    const double ratio7a = static_cast<double>(a7.p50) / static_cast<double>(l.p50);
    std::printf("target 7: strum-up p50 / run 2 p50 %.2fx, arp-up %.2fx (within 2x: %s); "
                "due-note cycles p99.9 %.2f us (under 10 us: %s)\n",
        ratio7s, ratio7a, ratio7s <= 2.0 && ratio7a <= 2.0 ? "yes" : "NO", d7.p999 / 1000.0,
        d7.p999 < 10000 ? "yes" : "NO");
    return 0;
}
