#pragma once

#include "midi/EngineClock.h"
#include "midi/MidiClock.h"
#include "midi/MidiEngineListener.h"
#include "midi/MidiEvent.h"
#include "midi/MidiPortOutput.h"
#include "midi/MidiPortPolicy.h"
#include "midi/MidiThread.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AlsaMidiClient;
class JackMidiClient;

// The program's MIDI transport: owns the one input and the one output port, chooses them by name
// at start-up, runs the cycles of the MIDI side and moves bytes. It knows no pad: what runs in a
// cycle are its listeners (the MIDI side's chain of stages), and what they send goes out through
// output().
// Back end: the ALSA sequencer (AlsaMidiClient), whose input thread only queues each message for
// the program's own real-time MIDI thread (MidiThread); where the sequencer cannot be opened, one
// JACK client of its own if a server runs, whose process cycle runs the MIDI side (input and
// output in one cycle); otherwise the engine runs without MIDI and the GUI thread runs the MIDI
// side itself, in wake() (sends go nowhere, no input arrives).
// A cycle: every listener's beginCycle(), then each incoming message to every listener in
// registration order, then every listener's endCycle(). Its clock (MidiClock) is JACK's frames,
// or the monotonic clock's microseconds; on the ALSA sequencer wakeAt() wakes the MIDI thread
// for a cycle at a time. Threads: midi/Threads.h; nothing here locks.
class MidiEngine : public MidiClock {
public:
    // Room reserved for one incoming message: more than a JACK cycle's buffer holds.
    static constexpr std::size_t INPUT_BYTES = 1 << 16;
    // Listeners a cycle may have: registered while input may flow, so their list is fixed.
    static constexpr std::size_t MAX_LISTENERS = 8;
    // How long the GUI waits for a cycle to let go of what it is about to free or close.
    static constexpr int HANDOVER_MILLISECONDS = 1000;

    enum class Backend { NONE, ALSA, JACK };

    // Creates the back end; never throws (a MIDI system that cannot be opened leaves the engine
    // unavailable). On JACK its one client takes jackClient as its name (a session manager gives
    // each program one of its own). keyboard: the computer keyboard plays the pads too (the
    // console lines say so where MIDI is missing).
    explicit MidiEngine(
        const std::string& jackClient = MidiPortPolicy::JACK_CLIENT, bool keyboard = true);
    // Stops the cycles first, lets what was sent go out, then closes the output and the input.
    ~MidiEngine() override;

    // [GUI], once: prints the port report, opens both ports and starts the MIDI thread.
    void initialize();
    // [GUI]; safe while input flows. Duplicates are called twice.
    void addListener(MidiEngineListener* listener);
    // [GUI] A listener that goes while cycles may run: once it returns true no cycle reaches it.
    // A cycle under way is waited for, at most HANDOVER_MILLISECONDS; false when it did not end
    // by then (it may still use the listener: keep it). A test's or benchmark's own MIDI thread
    // must have stopped calling first.
    bool removeListener(MidiEngineListener* listener);
    // [GUI] at shutdown: no cycle of the MIDI thread runs the MIDI side any more (JACK's cycle
    // still sends what the GUI thread hands it); afterwards the GUI thread runs it in wake().
    // False, with a console line, when a cycle under way did not end within
    // HANDOVER_MILLISECONDS: then the MIDI side stays with that cycle, and wake() runs nothing.
    bool closeInput();
    // [GUI], now and then: prints once when MIDI has stopped (the JACK server went away) and
    // once when the MIDI thread could not get real-time priority.
    void reportStatus();

    // [ANY] Whether a thread other than the GUI's runs the MIDI side now (the MIDI thread, or a
    // test's or benchmark's own, see externalThread()). While false, wake() runs it right there.
    bool threaded() const;
    // [GUI] Whether the GUI thread runs the MIDI side itself now: no other thread does, and none
    // was left holding it (see closeInput()).
    bool guiRunsCycles() const
    {
        return !threaded() && !_abandoned.load(std::memory_order_acquire);
    }
    // [GUI] The GUI has queued work for the MIDI side: wakes the MIDI thread on ALSA; on JACK the
    // next cycle takes it; while no thread runs the MIDI side, runs a cycle now, on this thread.
    void wake();
    // [GUI] A thread of the caller's runs the MIDI side (handleCallback(), runCycle()) from now
    // on: a test's or a benchmark's stand-in for the MIDI thread. Before it starts.
    void externalThread(bool on);
    // [GUI] Starts the program's own MIDI thread, fed through queueInput() (RtMidi's input
    // thread on ALSA; a feeder in the benchmark). False when it could not start.
    bool startInputThread();
    // [INPUT] One incoming message for the MIDI thread; dropped (and counted) when its queue is
    // full. Allocates nothing.
    void queueInput(double delta, const unsigned char* bytes, std::size_t size);
    // [GUI] Waits, bounded, until the MIDI thread has handled every message queued so far.
    bool waitInputIdle(int milliseconds);

    // [CYCLE] The output port, where the MIDI side's output stage sends.
    MidiSender& output() { return _output; }
    // [CYCLE] The event's bytes as one message through output(); false when it was lost.
    bool sendMidiMessage(const MidiEvent& event) { return _output.send(event); }
    // [CYCLE] A cycle without input: every listener's beginCycle(), then its endCycle().
    void runCycle();
    // [CYCLE] RtMidi's callback signature: a cycle with this one message, on the calling thread.
    static void callback(double delta, std::vector<unsigned char>* bytes, void* engine);
    // [CYCLE] The whole message (system exclusive intact) to every listener in registration
    // order, after their beginCycle() and before their endCycle(). Allocates nothing for
    // messages up to INPUT_BYTES long (a longer one grows the engine's input event once).
    void handleCallback(double delta, std::vector<unsigned char>* bytes);

    // [CYCLE] MidiClock: JACK's frames, else the monotonic clock's microseconds (EngineClock).
    std::uint64_t now() const override { return _clock->now(); }
    double rate() const override { return _clock->rate(); }
    std::uint64_t cycleEnd() const override { return _clock->cycleEnd(); }
    void moveTo(std::uint64_t time) override { _clock->moveTo(time); }
    void wakeAt(std::uint64_t time) override { _clock->wakeAt(time); }
    // [GUI], before the MIDI side runs: a clock of the caller's stands in for the engine's own
    // (tests and benchmarks that play in time without a server); null: the engine's own.
    void standInClock(MidiClock* clock) { _clock = clock ? clock : &_ownClock; }
    // [ANY] The same clock as near to this moment as the calling thread can know it: on JACK the
    // end of the last cycle.
    std::uint64_t current() const;

    // False when neither the ALSA sequencer nor a JACK server could be reached.
    bool available() const { return _alsa != nullptr || _jack != nullptr; }
    Backend backend() const;
    // [ANY] The JACK server shut down while the program ran.
    bool stopped() const;
    // [GUI], before input flows: sees every message handed to the output port.
    void sendHook(MidiPortOutput::Hook hook) { _output.hook(std::move(hook)); }
    // [ANY] Incoming messages the MIDI thread's queue had no room for (the input stage watches
    // the count).
    std::size_t droppedInput() const { return _thread.dropped(); }
    const std::atomic<std::size_t>& inputDrops() const { return _thread.drops(); }

    // Ports at run time, for the port watcher. [GUI] only.
    // The ports can be listed and switched: a MIDI system runs and the input is not closed.
    bool portsActive() const;
    // The ports a direction may connect to, in the MIDI system's order: sources for the input,
    // sinks for the output, the program's own included.
    std::vector<std::string> listPorts(bool input);
    bool isOwnPort(const std::string& name) const;
    // JACK tells of every port registered or removed (portChanges() counts them); the ALSA
    // sequencer does not, and is listed every time.
    bool portListNotifies() const;
    std::uint64_t portChanges() const;
    // The port start-up connected, empty for none.
    const std::string& startPort(bool input) const;
    // Lets the input's port go: after it returns no message of that port is still to come (its
    // last ones are handled).
    void detachInput(const std::string& from);
    bool attachInput(const std::string& to);
    // Lets the output's port go: what was sent has left first. Called while the MIDI side keeps
    // the output muted.
    void detachOutput(const std::string& from);
    bool attachOutput(const std::string& to);

private:
    static void threadCycle(void* engine);
    static void threadEnd(void* engine);
    static void jackEnd(void* engine);
    void beginListeners();
    void endListeners();
    static void threadMessage(
        void* engine, double delta, const unsigned char* bytes, std::size_t size);
    static void alsaQueue(void* engine, double delta, const unsigned char* bytes, std::size_t size);
    static void jackCycle(void* engine);
    static void jackHandler(
        void* engine, double delta, const unsigned char* bytes, std::size_t size);
    void dispatch(double delta, const unsigned char* bytes, std::size_t size);
    void deliver(MidiEvent& event);
    void initializeJack();
    // Waits, bounded, until no cycle of the MIDI thread or of JACK is under way.
    bool cycleEnded() const;

    std::unique_ptr<AlsaMidiClient> _alsa;
    std::unique_ptr<JackMidiClient> _jack;
    MidiThread _thread;
    EngineClock _ownClock;
    MidiClock* _clock;
    MidiPortOutput _output;
    // Written on the GUI thread before the listener is counted; read by cycles up to the count.
    std::array<std::atomic<MidiEngineListener*>, MAX_LISTENERS> _listeners;
    std::atomic<std::size_t> _listenerCount;
    // [CYCLE]: the incoming message, refilled in place for each one so that the input path
    // allocates nothing; _dispatching while the listeners have it.
    MidiEvent _incoming;
    bool _dispatching;
    std::string _unavailableReason;
    bool _keyboard;
    // No cycle of the MIDI thread reaches a listener any more (closeInput()).
    std::atomic<bool> _inputClosed;
    // A cycle did not let go when the input closed: nothing else may run the MIDI side.
    std::atomic<bool> _abandoned;
    std::atomic<bool> _external;
    bool _priorityReported;
    bool _stopReported;
    std::string _inputPort;
    std::string _outputPort;
};
