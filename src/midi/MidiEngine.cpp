#include "midi/MidiEngine.h"

#include "midi/MidiLock.h"

#include <RtMidi.h>
#include <jack/jack.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

namespace {

const char* const INPUT_CLIENT = "ZrMidiIn";
const char* const OUTPUT_CLIENT = "ZrMidiOut";
const char* const INPUT_PORT = "RtMidi Input";
const char* const OUTPUT_PORT = "RtMidi Output";

void quiet(const char*) { }
void toStderr(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
}

// The library's message without its closing full stop, to sit inside a sentence.
std::string clause(const RtMidiError& error)
{
    std::string text = error.getMessage();
    while (!text.empty() && (text.back() == '.' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// RtMidi's JACK back end only warns when no server runs, so ask libjack first, without
// starting a server and without libjack's own complaints about the missing one.
bool jackServerRuns()
{
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    jack_status_t status;
    jack_client_t* client = jack_client_open("ZrMidiProbe", JackNoStartServer, &status);
    jack_set_error_function(toStderr);
    jack_set_info_function(toStderr);
    if (client == nullptr)
        return false;
    jack_client_close(client);
    return true;
}

// The first port whose name holds text (case-sensitive), if any.
bool findPort(RtMidi& midi, unsigned int count, const char* text, unsigned int& index)
{
    for (unsigned int i = 0; i < count; ++i) {
        if (midi.getPortName(i).find(text) != std::string::npos) {
            index = i;
            return true;
        }
    }
    return false;
}

// RtMidi names ports "client:port" (ALSA adds the numbers): the input port of our own client.
bool isOwnInput(const std::string& name)
{
    return name.starts_with(std::string(INPUT_CLIENT))
        && name.find(std::string(":") + INPUT_PORT) != std::string::npos;
}

// Whether otherPort has a connection to our port ourPort of a client named ourClient (JACK may
// have suffixed the client name to keep it unique).
bool jackConnected(jack_client_t* client, const std::string& otherPort,
    const std::string& ourClient, const std::string& ourPort)
{
    jack_port_t* port = jack_port_by_name(client, otherPort.c_str());
    if (port == nullptr)
        return false;
    const char** connections = jack_port_get_all_connections(client, port);
    bool found = false;
    const std::string tail = ":" + ourPort;
    for (const char** c = connections; c != nullptr && *c != nullptr && !found; ++c) {
        const std::string name(*c);
        found = name.starts_with(ourClient) && name.ends_with(tail);
    }
    jack_free(connections);
    return found;
}

} // namespace

MidiEngine::MidiEngine()
    : _callbackSet(false)
    , _outputOpen(false)
    , _inputClosed(false)
{
    std::string alsaError;
    try {
        _midiIn = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, INPUT_CLIENT);
        _midiOut = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, OUTPUT_CLIENT);
        return;
    } catch (const RtMidiError& error) {
        alsaError = clause(error);
    }
    _midiIn.reset();
    _midiOut.reset();
    _unavailableReason = "the ALSA sequencer cannot be opened (" + alsaError + ")";
    if (!jackServerRuns()) {
        _unavailableReason += " and no JACK server is running";
        return;
    }
    try {
        _midiIn = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, INPUT_CLIENT);
        _midiOut = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, OUTPUT_CLIENT);
        _unavailableReason.clear();
    } catch (const RtMidiError& error) {
        _midiIn.reset();
        _midiOut.reset();
        _unavailableReason += " and RtMidi's JACK back end failed (" + clause(error) + ")";
    }
}

MidiEngine::~MidiEngine()
{
    closeInput();
    // Before any other member goes: deleting the input object stops its thread for good.
    _midiOut.reset();
    _midiIn.reset();
}

void MidiEngine::initialize()
{
    if (!available()) {
        std::cout << "MIDI unavailable: " << _unavailableReason
                  << ". Pads play only from the computer keyboard." << std::endl;
        return;
    }
    openInput();
    openOutput();
}

void MidiEngine::openInput()
{
    const bool jack = _midiIn->getCurrentApi() == RtMidi::UNIX_JACK;
    try {
        const unsigned int count = _midiIn->getPortCount();
        std::cout << "Found " << count << " MIDI input ports." << std::endl;
        unsigned int chosen = 0;
        const bool found = findPort(*_midiIn, count, "MPD", chosen);
        if (found)
            std::cout << "Using MPD on port " << chosen << std::endl;
        else
            std::cout << "Could not find MPD. Using port 0 as default." << std::endl;
        const std::string name = count > 0 ? _midiIn->getPortName(chosen) : std::string();
        _midiIn->openPort(chosen, INPUT_PORT);
        if (jack && count > 0)
            checkJackConnection(name, true);
    } catch (const RtMidiError& error) {
        error.printMessage();
    }
    // Under the lock: the input thread's first callback then sees everything written so far.
    MidiGuard guard(MidiLock::mutex());
    _midiIn->setCallback(&MidiEngine::callback, this);
    _midiIn->ignoreTypes(false, false, false);
    _callbackSet = true;
}

void MidiEngine::openOutput()
{
    const bool jack = _midiOut->getCurrentApi() == RtMidi::UNIX_JACK;
    try {
        const unsigned int count = _midiOut->getPortCount();
        std::cout << "Found " << count << " MIDI Output ports." << std::endl;
        unsigned int chosen = 0;
        const bool found = findPort(*_midiOut, count, "FLUID", chosen);
        if (found)
            std::cout << "Using Fluid Synth on port " << chosen << std::endl;
        // The default must not be this program's own input: every message passed through
        // would come straight back in and circle for ever.
        while (!found && chosen < count && isOwnInput(_midiOut->getPortName(chosen)))
            ++chosen;
        if (!found && count > 0 && chosen == count) {
            std::cout << "Could not find FluidSynth. The only MIDI output port is this program's "
                         "own input: the output stays unconnected."
                      << std::endl;
            return;
        }
        if (!found)
            std::cout << "Could not find FluidSynth. Using port " << chosen << " as default."
                      << std::endl;
        const std::string name = count > 0 ? _midiOut->getPortName(chosen) : std::string();
        // Input may already flow: the output object is opened while no send can reach it.
        _midiOut->openPort(chosen, OUTPUT_PORT);
        if (jack && count > 0)
            checkJackConnection(name, false);
    } catch (const RtMidiError& error) {
        error.printMessage();
    }
    MidiGuard guard(MidiLock::mutex());
    _outputOpen = _midiOut->isPortOpen();
}

void MidiEngine::checkJackConnection(const std::string& otherPort, bool input)
{
    jack_status_t status;
    jack_client_t* client = jack_client_open("ZrMidiCheck", JackNoStartServer, &status);
    bool connected = false;
    if (client != nullptr) {
        const std::string ourClient = input ? INPUT_CLIENT : OUTPUT_CLIENT;
        const std::string ourPort = input ? INPUT_PORT : OUTPUT_PORT;
        // The server applies a connection at once; a short grace covers a busy graph.
        for (int attempt = 0; attempt < 20 && !connected; ++attempt) {
            connected = jackConnected(client, otherPort, ourClient, ourPort);
            if (!connected)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        jack_client_close(client);
    }
    if (!connected)
        std::cout << "Could not connect the MIDI " << (input ? "input" : "output") << " to "
                  << otherPort << "." << std::endl;
}

void MidiEngine::addListener(MidiEngineListener* listener)
{
    MidiGuard guard(MidiLock::mutex());
    _listeners.push_back(listener);
}

void MidiEngine::sendMidiMessage(MidiEvent& event)
{
    MidiGuard guard(MidiLock::mutex());
    if (_outputOpen) {
        try {
            _midiOut->sendMessage(&event.message());
        } catch (const RtMidiError& error) {
            error.printMessage();
        }
    }
    if (_sendHook)
        _sendHook(event);
}

void MidiEngine::closeInput()
{
    {
        // A callback past this point finds the flag set; one in flight finishes first.
        MidiGuard guard(MidiLock::mutex());
        _inputClosed = true;
    }
    // Without the lock: ALSA's closePort joins the input thread, which may be waiting for it.
    if (_midiIn && _callbackSet) {
        _callbackSet = false;
        try {
            _midiIn->cancelCallback();
            _midiIn->closePort();
        } catch (const RtMidiError& error) {
            error.printMessage();
        }
    }
}

void MidiEngine::callback(double delta, std::vector<unsigned char>* bytes, void* engine)
{
    static_cast<MidiEngine*>(engine)->handleCallback(delta, bytes);
}

void MidiEngine::handleCallback(double delta, std::vector<unsigned char>* bytes)
{
    if (bytes == nullptr || bytes->empty())
        return;
    MidiEvent event(bytes->data(), bytes->size(), delta);
    MidiGuard guard(MidiLock::mutex());
    if (_inputClosed)
        return;
    // By index: a listener may register another one while the loop runs.
    for (std::size_t i = 0; i < _listeners.size(); ++i)
        _listeners[i]->handleMidiMessage(event);
}

void MidiEngine::sendHook(SendHook hook)
{
    MidiGuard guard(MidiLock::mutex());
    _sendHook = std::move(hook);
}
