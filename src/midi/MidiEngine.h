#pragma once

#include "midi/MidiEngineListener.h"
#include "midi/MidiEvent.h"
#include "midi/MidiThread.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class JackMidiClient;
class RtMidiIn;
class RtMidiOut;

// Owns the one MIDI input and the one MIDI output port, chooses them by name at start-up, runs
// the MIDI side of the program on its MIDI thread and sends what that side gives it.
// Back end: the ALSA sequencer through RtMidi, whose input thread only queues each message for
// the program's own real-time MIDI thread (MidiThread); where the sequencer cannot be opened, one
// JACK client of its own if a server runs, whose process cycle is the MIDI thread (input and
// output in one cycle); otherwise the engine runs without MIDI and the GUI thread runs the MIDI
// side itself, in wake() (sends are dropped, no input arrives).
//
// Threads, in every shared header of the program:
//   [GUI]   the GUI thread (start-up, keys, frames, files, the port watcher);
//   [MIDI]  whichever thread runs the MIDI side now: JACK's process cycle, the program's own MIDI
//           thread on ALSA, or, while neither runs (threaded() false), the GUI thread itself;
//   [INPUT] RtMidi's input thread (or a benchmark's feeder), which only queues;
//   [ANY]   any thread.
// A cycle of the MIDI side: every listener's beginCycle(), then each incoming message to every
// listener in registration order. The GUI hands the MIDI side work through the listeners' own
// rings and wakes it with wake(); nothing here locks.
class MidiEngine {
public:
    // [MIDI] Sees every message handed to the output (tests and the benchmark).
    using SendHook = std::function<void(const MidiEvent&)>;
    // Room reserved for one incoming message: more than a JACK cycle's buffer holds.
    static constexpr std::size_t INPUT_BYTES = 1 << 16;
    // Listeners a cycle may have: registered while input may flow, so their list is fixed.
    static constexpr std::size_t MAX_LISTENERS = 8;

    enum class Backend { NONE, ALSA, JACK };

    // Creates the input and output objects; never throws (a MIDI system that cannot be opened
    // leaves the engine unavailable).
    MidiEngine();
    // Stops the MIDI thread first, lets what was sent go out, then closes the output and the input.
    ~MidiEngine();

    // [GUI], once: prints the port report, opens both ports and starts the MIDI thread.
    void initialize();
    // [GUI]; safe while input flows. Duplicates are called twice.
    void addListener(MidiEngineListener* listener);
    // [GUI] A listener that goes while cycles may run: after it returns no cycle reaches it (a
    // cycle under way is waited for, bounded). A test's or benchmark's own MIDI thread must have
    // stopped calling first.
    void removeListener(MidiEngineListener* listener);
    // [GUI] at shutdown: the MIDI thread stops running the MIDI side (JACK's cycle still sends
    // what the GUI thread hands it). After it returns no cycle reaches a listener but those the GUI
    // thread runs in wake(), and threaded() is false.
    void closeInput();
    // [GUI], now and then: prints once when MIDI has stopped (the JACK server went away) and
    // once when the MIDI thread could not get real-time priority.
    void reportStatus();

    // [ANY] Whether a thread other than the GUI's runs the MIDI side now (the MIDI thread, or a
    // test's or benchmark's own, see externalThread()). While false, wake() runs it right there.
    bool threaded() const;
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

    // [MIDI] Sends the event's bytes as one message; dropped while the output is muted. On JACK
    // inside a cycle it goes into the cycle's output at the hit's frame; outside one, queued for
    // the next cycle.
    void sendMidiMessage(MidiEvent& event);
    // [MIDI] While muted nothing reaches the output (the port watcher switches it meanwhile).
    void muteOutput(bool on) { _muted = on; }
    bool outputMuted() const { return _muted; }
    // [MIDI] A cycle without input: every listener's beginCycle().
    void runCycle();
    // [MIDI] RtMidi's callback signature: a cycle with this one message, on the calling thread.
    static void callback(double delta, std::vector<unsigned char>* bytes, void* engine);
    // [MIDI] The whole message (system exclusive intact) to every listener in registration
    // order, after their beginCycle(). Allocates nothing for messages up to INPUT_BYTES long (a
    // longer one grows the engine's input event once).
    void handleCallback(double delta, std::vector<unsigned char>* bytes);

    // False when neither the ALSA sequencer nor a JACK server could be reached.
    bool available() const { return _midiIn != nullptr || _jack != nullptr; }
    Backend backend() const;
    // [ANY] The JACK server shut down while the program ran.
    bool stopped() const;
    // [GUI], before input flows.
    void sendHook(SendHook hook);
    // [ANY] Incoming messages the MIDI thread's queue had no room for.
    std::size_t droppedInput() const { return _thread.dropped(); }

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
    const std::string& startPort(bool input) const { return input ? _inputPort : _outputPort; }
    // Lets the input's port go: after it returns no message of that port is still to come (its
    // last ones are handled).
    void detachInput(const std::string& from);
    bool attachInput(const std::string& to);
    // Lets the output's port go: what was sent has left first. Called while the listeners keep
    // the output muted.
    void detachOutput(const std::string& from);
    bool attachOutput(const std::string& to);

private:
    static void alsaCallback(double delta, std::vector<unsigned char>* bytes, void* engine);
    static void threadCycle(void* engine);
    static void threadMessage(
        void* engine, double delta, const unsigned char* bytes, std::size_t size);
    static void jackCycle(void* engine);
    static void jackHandler(
        void* engine, double delta, const unsigned char* bytes, std::size_t size);
    void dispatch(double delta, const unsigned char* bytes, std::size_t size);
    void deliver(MidiEvent& event);
    void initializeAlsa();
    void initializeJack();
    void openInput(bool connect);
    void openOutput();
    bool openAlsaPort(bool input, const std::string& name);

    std::unique_ptr<RtMidiIn> _midiIn;
    std::unique_ptr<RtMidiOut> _midiOut;
    std::unique_ptr<JackMidiClient> _jack;
    // ALSA: objects of their own that only list ports, so that listing never meets the input
    // thread or a send on the objects above. Made on first use.
    std::unique_ptr<RtMidiIn> _alsaSources;
    std::unique_ptr<RtMidiOut> _alsaSinks;
    MidiThread _thread;
    // Written on the GUI thread before the listener is counted; read by cycles up to the count.
    std::array<std::atomic<MidiEngineListener*>, MAX_LISTENERS> _listeners;
    std::atomic<std::size_t> _listenerCount;
    // [MIDI]: the incoming message, refilled in place for each one so that the input path
    // allocates nothing; _dispatching while the listeners have it.
    MidiEvent _incoming;
    bool _dispatching;
    bool _muted;
    std::string _unavailableReason;
    bool _callbackSet;
    // The ALSA output port is open: written on the GUI thread while the output is muted.
    std::atomic<bool> _outputOpen;
    // No cycle of the MIDI thread reaches a listener any more (closeInput()).
    std::atomic<bool> _inputClosed;
    std::atomic<bool> _external;
    // [INPUT] RtMidi's input thread is asked for real-time priority at its first message.
    std::atomic<bool> _priorityAsked;
    std::atomic<bool> _priorityRefused;
    bool _priorityReported;
    bool _stopReported;
    SendHook _sendHook;
    // [GUI]: the full names of the ports connected at start-up, empty for none.
    std::string _inputPort;
    std::string _outputPort;
};
