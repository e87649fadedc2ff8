#pragma once

#include "midi/MidiEngineListener.h"
#include "midi/MidiEvent.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class RtMidiIn;
class RtMidiOut;

// Owns the one MIDI input and the one MIDI output port, chooses them by name at start-up, hands
// every incoming message to its listeners and sends what the system gives it.
// Back end: the ALSA sequencer; where it cannot be opened, JACK if a server runs; otherwise the
// engine runs without MIDI (sends are dropped, no input arrives).
// Threads: the GUI thread constructs, initializes, adds listeners and closes; RtMidi's input
// thread runs callback() and handleCallback(); both threads send. The engine's state that the
// input thread reads is guarded by MidiLock.
class MidiEngine {
public:
    // Sees every message handed to the output, under the MIDI lock (tests and the benchmark).
    using SendHook = std::function<void(const MidiEvent&)>;

    // Creates the input and output objects; never throws (a MIDI system that cannot be opened
    // leaves the engine unavailable).
    MidiEngine();
    // Stops input delivery first, then closes the output and the input.
    ~MidiEngine();

    // GUI thread, once: prints the port report, opens both ports and starts input delivery.
    void initialize();
    // GUI thread; safe while input flows. Duplicates are called twice.
    void addListener(MidiEngineListener* listener);
    // Either thread; takes the MIDI lock, so sends never overlap on the output object.
    void sendMidiMessage(MidiEvent& event);
    // GUI thread at shutdown: after it returns no callback reaches a listener, and none will.
    void closeInput();

    // RtMidi's input thread.
    static void callback(double delta, std::vector<unsigned char>* bytes, void* engine);
    // RtMidi's input thread: the whole message (system exclusive intact) to every listener in
    // registration order, under the MIDI lock.
    void handleCallback(double delta, std::vector<unsigned char>* bytes);

    // False when neither the ALSA sequencer nor a JACK server could be reached.
    bool available() const { return _midiIn != nullptr; }
    // GUI thread, before input flows.
    void sendHook(SendHook hook);

private:
    void openInput();
    void openOutput();
    // JACK only: RtMidi connects silently, so ask the server whether the connection exists.
    void checkJackConnection(const std::string& otherPort, bool input);

    std::unique_ptr<RtMidiIn> _midiIn;
    std::unique_ptr<RtMidiOut> _midiOut;
    std::vector<MidiEngineListener*> _listeners;
    std::string _unavailableReason;
    bool _callbackSet;
    bool _outputOpen;
    std::atomic<bool> _inputClosed;
    SendHook _sendHook;
};
