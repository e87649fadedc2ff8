#pragma once

#include "midi/MidiEngineListener.h"
#include "midi/MidiEvent.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class JackMidiClient;
class RtMidiIn;
class RtMidiOut;

// Owns the one MIDI input and the one MIDI output port, chooses them by name at start-up, hands
// every incoming message to its listeners and sends what the system gives it.
// Back end: the ALSA sequencer through RtMidi; where it cannot be opened, one JACK client of its
// own if a server runs (input and output in one cycle); otherwise the engine runs without MIDI
// (sends are dropped, no input arrives).
// Threads: the GUI thread constructs, initializes, adds listeners, reports and closes. The MIDI
// thread (RtMidi's input thread on ALSA, JACK's process thread on JACK) runs the listeners under
// MidiLock; on JACK it only tries the lock and keeps the input for the next cycle when the lock is
// taken. Both threads send.
class MidiEngine {
public:
    // Sees every message handed to the output, under the MIDI lock (tests and the benchmark).
    using SendHook = std::function<void(const MidiEvent&)>;
    // Room reserved for one incoming message: more than a JACK cycle's buffer holds.
    static constexpr std::size_t INPUT_BYTES = 1 << 16;

    // Creates the input and output objects; never throws (a MIDI system that cannot be opened
    // leaves the engine unavailable).
    MidiEngine();
    // Stops input delivery first, lets what was sent go out, then closes the output and the input.
    ~MidiEngine();

    // GUI thread, once: prints the port report, opens both ports and starts input delivery.
    void initialize();
    // GUI thread; safe while input flows. Duplicates are called twice.
    void addListener(MidiEngineListener* listener);
    // Either thread; takes the MIDI lock, so sends never overlap on the output object. On JACK the
    // MIDI thread writes into the cycle's output, the GUI thread queues for the next cycle.
    void sendMidiMessage(MidiEvent& event);
    // GUI thread at shutdown: after it returns no callback reaches a listener, and none will.
    void closeInput();
    // GUI thread, now and then: prints once when MIDI has stopped (the JACK server went away) and
    // once when the MIDI thread could not get real-time priority (ALSA, or a JACK server that
    // does not run real-time).
    void reportStatus();

    // RtMidi's input thread.
    static void callback(double delta, std::vector<unsigned char>* bytes, void* engine);
    // RtMidi's input thread: the whole message (system exclusive intact) to every listener in
    // registration order, under the MIDI lock. Allocates nothing for messages up to
    // INPUT_BYTES long (a longer one grows the engine's input event once).
    void handleCallback(double delta, std::vector<unsigned char>* bytes);

    // False when neither the ALSA sequencer nor a JACK server could be reached.
    bool available() const { return _midiIn != nullptr || _jack != nullptr; }
    // Any thread: the JACK server shut down while the program ran.
    bool stopped() const;
    // GUI thread, before input flows.
    void sendHook(SendHook hook);

private:
    // Switches the ports at run time (hot-plug, the port menu) through the back end objects.
    friend class MidiPortWatcher;

    static void alsaCallback(double delta, std::vector<unsigned char>* bytes, void* engine);
    static void jackHandler(
        void* engine, double delta, const unsigned char* bytes, std::size_t size);
    void dispatch(double delta, const unsigned char* bytes, std::size_t size);
    void deliver(MidiEvent& event);
    void initializeAlsa();
    void initializeJack();
    void openInput(bool connect);
    void openOutput();

    std::unique_ptr<RtMidiIn> _midiIn;
    std::unique_ptr<RtMidiOut> _midiOut;
    std::unique_ptr<JackMidiClient> _jack;
    std::vector<MidiEngineListener*> _listeners;
    // MIDI thread, under the lock: the incoming message, refilled in place for each one so that
    // the input path allocates nothing; _dispatching while the listeners have it.
    MidiEvent _incoming;
    bool _dispatching;
    std::string _unavailableReason;
    bool _callbackSet;
    bool _outputOpen;
    std::atomic<bool> _inputClosed;
    // ALSA input thread: asked for real-time priority at its first message; the GUI reports.
    std::atomic<bool> _priorityAsked;
    std::atomic<bool> _priorityRefused;
    bool _priorityReported;
    bool _stopReported;
    SendHook _sendHook;
    // GUI thread: the full names of the ports connected at start-up, empty for none.
    std::string _inputPort;
    std::string _outputPort;
};
