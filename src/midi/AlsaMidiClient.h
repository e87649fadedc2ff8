#pragma once

#include <RtMidi.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The MIDI engine's back end on the ALSA sequencer, through RtMidi: an input client whose
// callback only queues each message for the program's own MIDI thread, and an output client.
// Threads (midi/Threads.h): [GUI] opens, lists, attaches, detaches and closes; [INPUT] RtMidi's
// input thread runs the callback, which asks for real-time priority once and queues; [CYCLE]
// send(). The output's errors never print or throw on the MIDI side: an error callback counts
// them (and prints them only when a GUI-thread call met them, as RtMidi would).
class AlsaMidiClient {
public:
    // [INPUT] Where each incoming message goes.
    using Queue = void (*)(void* user, double delta, const unsigned char* bytes, std::size_t size);

    AlsaMidiClient();
    ~AlsaMidiClient();

    // [GUI] The sequencer's clients; false, with RtMidi's reason, when it cannot be opened.
    bool open(std::string& error);
    // [GUI], once: prints the port report and connects the ports the rule picks, the input's
    // messages going to queue from then on.
    void start(Queue queue, void* user);
    // [GUI] Full names of the ports a direction may connect to, the program's own included.
    std::vector<std::string> ports(bool input);
    static bool isOwnPort(const std::string& name);
    const std::string& startPort(bool input) const { return input ? _inputPort : _outputPort; }
    // [GUI] Lets the input's port go (RtMidi's input thread is joined: nothing more is queued).
    void detachInput();
    bool attachInput(const std::string& to);
    // [GUI] While the MIDI side keeps the output muted.
    void detachOutput();
    bool attachOutput(const std::string& to);
    // [GUI] At shutdown: the callback is cancelled and the input port closed, so that nothing is
    // queued any more; before the MIDI thread stops.
    void closeInput();

    // [CYCLE] One whole message; false when the sequencer refused it (with no port open, true:
    // nothing was lost on the way).
    bool send(const unsigned char* bytes, std::size_t size);
    // [ANY]
    bool priorityRefused() const { return _priorityRefused.load(std::memory_order_relaxed); }
    std::size_t outputErrors() const { return _outputErrors.load(std::memory_order_relaxed); }

private:
    static void callback(double delta, std::vector<unsigned char>* bytes, void* self);
    static void outputError(RtMidiError::Type type, const std::string& text, void* self);
    void openInput(bool connect);
    void openOutput();
    bool openPort(bool input, const std::string& name);

    std::unique_ptr<RtMidiIn> _midiIn;
    std::unique_ptr<RtMidiOut> _midiOut;
    // Objects of their own that only list ports, so that listing never meets the input thread or
    // a send on the objects above. Made on first use.
    std::unique_ptr<RtMidiIn> _sources;
    std::unique_ptr<RtMidiOut> _sinks;
    Queue _queue;
    void* _user;
    bool _callbackSet;
    // The output port is open: written on the GUI thread while the output is muted.
    std::atomic<bool> _outputOpen;
    std::atomic<std::size_t> _outputErrors;
    // [INPUT] RtMidi's input thread is asked for real-time priority at its first message.
    std::atomic<bool> _priorityAsked;
    std::atomic<bool> _priorityRefused;
    // The thread whose calls may print the errors they meet.
    std::thread::id _guiThread;
    std::string _inputPort;
    std::string _outputPort;
};
