#include "midi/MidiEngine.h"

#include "midi/JackMidiClient.h"
#include "midi/MidiLock.h"
#include "midi/RealtimePriority.h"

#include <RtMidi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>

namespace {

const char* const INPUT_CLIENT = "ZrMidiIn";
const char* const OUTPUT_CLIENT = "ZrMidiOut";
// On JACK one client holds both ports, so that both run in the same cycle.
const char* const JACK_CLIENT = "ZrMidi";
const char* const INPUT_PORT = "RtMidi Input";
const char* const OUTPUT_PORT = "RtMidi Output";

// The library's message without its closing full stop, to sit inside a sentence.
std::string clause(const RtMidiError& error)
{
    std::string text = error.getMessage();
    while (!text.empty() && (text.back() == '.' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::vector<std::string> portNames(RtMidi& midi)
{
    std::vector<std::string> names;
    const unsigned int count = midi.getPortCount();
    for (unsigned int i = 0; i < count; ++i)
        names.push_back(midi.getPortName(i));
    return names;
}

// The first port whose name holds text (case-sensitive), if any.
bool findPort(const std::vector<std::string>& names, const char* text, unsigned int& index)
{
    for (unsigned int i = 0; i < names.size(); ++i) {
        if (names[i].find(text) != std::string::npos) {
            index = i;
            return true;
        }
    }
    return false;
}

// A port that echoes everything it receives, like the ALSA kernel's "Midi Through" client (JACK
// bridges name their ports after the ALSA ones).
bool isThrough(const std::string& name)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("midi through") != std::string::npos;
}

// Whether the defaults would connect the input and the output to a through port: every message
// sent would come back in, chord notes 36 to 51 as pad hits, for ever.
template <typename Own>
bool throughBothWays(
    const std::vector<std::string>& sources, const std::vector<std::string>& sinks, Own isOwn)
{
    unsigned int index = 0;
    if (sources.empty() || findPort(sources, "MPD", index) || !isThrough(sources[0]))
        return false;
    if (findPort(sinks, "FLUID", index))
        return false;
    const auto sink = std::find_if_not(sinks.begin(), sinks.end(), isOwn);
    return sink != sinks.end() && isThrough(*sink);
}

const char* const LOOP_LINE = "Port 0 is a MIDI through port both ways: the input stays "
                              "unconnected, so the output cannot come back in.";

// RtMidi names ports "client:port" (ALSA adds the numbers): the input port of our own client.
bool isOwnInput(const std::string& name)
{
    return name.starts_with(std::string(INPUT_CLIENT))
        && name.find(std::string(":") + INPUT_PORT) != std::string::npos;
}

} // namespace

MidiEngine::MidiEngine()
    : _incoming(-1, -1, -1, 0)
    , _dispatching(false)
    , _callbackSet(false)
    , _outputOpen(false)
    , _inputClosed(false)
    , _priorityAsked(false)
    , _priorityRefused(false)
    , _priorityReported(false)
    , _stopReported(false)
{
    // Written once, so that its pages are the process's before the first message.
    _incoming.message().resize(INPUT_BYTES);
    _incoming.message().clear();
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
    _jack = std::make_unique<JackMidiClient>();
    std::string jackError;
    if (_jack->open(JACK_CLIENT, jackError)) {
        _unavailableReason.clear();
        return;
    }
    _jack.reset();
    _unavailableReason += " and " + jackError;
}

MidiEngine::~MidiEngine()
{
    closeInput();
    // What the pads sent last (the note-offs at quit) leaves before the client goes.
    if (_jack) {
        _jack->flush();
        _jack->close();
    }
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
    if (_jack)
        initializeJack();
    else
        initializeAlsa();
}

void MidiEngine::initializeAlsa()
{
    bool loop = false;
    try {
        loop = throughBothWays(
            portNames(*_midiIn), portNames(*_midiOut), [](const std::string&) { return false; });
    } catch (const RtMidiError&) {
        // The guarded blocks below meet the same error and report it.
    }
    openInput(!loop);
    openOutput();
    if (loop)
        std::cout << LOOP_LINE << std::endl;
}

void MidiEngine::openInput(bool connect)
{
    try {
        const std::vector<std::string> names = portNames(*_midiIn);
        std::cout << "Found " << names.size() << " MIDI input ports." << std::endl;
        unsigned int chosen = 0;
        if (findPort(names, "MPD", chosen))
            std::cout << "Using MPD on port " << chosen << std::endl;
        else
            std::cout << "Could not find MPD. Using port 0 as default." << std::endl;
        if (connect) {
            _midiIn->openPort(chosen, INPUT_PORT);
            _inputPort = names.at(chosen);
        }
    } catch (const RtMidiError& error) {
        error.printMessage();
    }
    // Under the lock: the input thread's first callback then sees everything written so far.
    MidiGuard guard(MidiLock::mutex());
    _midiIn->setCallback(&MidiEngine::alsaCallback, this);
    _midiIn->ignoreTypes(false, false, false);
    _callbackSet = true;
}

void MidiEngine::openOutput()
{
    try {
        const std::vector<std::string> names = portNames(*_midiOut);
        const unsigned int count = static_cast<unsigned int>(names.size());
        std::cout << "Found " << count << " MIDI Output ports." << std::endl;
        unsigned int chosen = 0;
        const bool found = findPort(names, "FLUID", chosen);
        if (found)
            std::cout << "Using Fluid Synth on port " << chosen << std::endl;
        // The default must not be this program's own input: every message passed through
        // would come straight back in and circle for ever.
        while (!found && chosen < count && isOwnInput(names[chosen]))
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
        // Input may already flow: the output object is opened while no send can reach it.
        _midiOut->openPort(chosen, OUTPUT_PORT);
        _outputPort = names.at(chosen);
    } catch (const RtMidiError& error) {
        error.printMessage();
    }
    MidiGuard guard(MidiLock::mutex());
    _outputOpen = _midiOut->isPortOpen();
}

void MidiEngine::initializeJack()
{
    _jack->handler(&MidiEngine::jackHandler, this);
    if (!_jack->registerPort(true, INPUT_PORT) || !_jack->activate())
        std::cerr << "MidiEngine: the JACK server refused the MIDI input port." << std::endl;
    auto isOwn = [this](const std::string& name) { return _jack->isOwnPort(name); };

    const std::vector<std::string> sources = _jack->ports(true);
    std::cout << "Found " << sources.size() << " MIDI input ports." << std::endl;
    unsigned int chosen = 0;
    if (findPort(sources, "MPD", chosen))
        std::cout << "Using MPD on port " << chosen << std::endl;
    else
        std::cout << "Could not find MPD. Using port 0 as default." << std::endl;
    const bool loop = throughBothWays(sources, _jack->ports(false), isOwn);
    if (sources.empty())
        std::cerr << "MidiEngine: no ports available to connect the MIDI input to." << std::endl;
    else if (!loop && !_jack->connect(true, sources[chosen]))
        std::cout << "Could not connect the MIDI input to " << sources[chosen] << "." << std::endl;
    else if (!loop)
        _inputPort = sources[chosen];
    _callbackSet = true;

    // Listed after our input port exists, as ALSA lists it: the count includes it, the default
    // skips it (the program would feed itself).
    const std::vector<std::string> sinks = _jack->ports(false);
    std::cout << "Found " << sinks.size() << " MIDI Output ports." << std::endl;
    // Registered whatever the choice, so that a patchbay can connect it later.
    _jack->registerPort(false, OUTPUT_PORT);
    {
        MidiGuard guard(MidiLock::mutex());
        _outputOpen = true;
    }
    chosen = 0;
    const bool found = findPort(sinks, "FLUID", chosen);
    if (found)
        std::cout << "Using Fluid Synth on port " << chosen << std::endl;
    while (!found && chosen < sinks.size() && isOwn(sinks[chosen]))
        ++chosen;
    if (!found && !sinks.empty() && chosen == sinks.size()) {
        std::cout << "Could not find FluidSynth. The only MIDI output port is this program's "
                     "own input: the output stays unconnected."
                  << std::endl;
    } else {
        if (!found)
            std::cout << "Could not find FluidSynth. Using port " << chosen << " as default."
                      << std::endl;
        if (sinks.empty())
            std::cerr << "MidiEngine: no ports available to connect the MIDI output to."
                      << std::endl;
        else if (!_jack->connect(false, sinks[chosen]))
            std::cout << "Could not connect the MIDI output to " << sinks[chosen] << "."
                      << std::endl;
        else
            _outputPort = sinks[chosen];
    }
    if (loop)
        std::cout << LOOP_LINE << std::endl;
}

void MidiEngine::addListener(MidiEngineListener* listener)
{
    MidiGuard guard(MidiLock::mutex());
    _listeners.push_back(listener);
}

void MidiEngine::sendMidiMessage(MidiEvent& event)
{
    MidiGuard guard(MidiLock::mutex());
    if (_jack) {
        _jack->send(event.message().data(), event.message().size());
    } else if (_outputOpen) {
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

void MidiEngine::reportStatus()
{
    if (stopped() && !_stopReported) {
        _stopReported = true;
        std::cout << "MIDI has stopped: the JACK server has gone. Pads play only from the "
                     "computer keyboard, without sound."
                  << std::endl;
    }
    const bool refused = _priorityRefused || (_jack && _jack->priorityRefused());
    if (refused && !_priorityReported) {
        _priorityReported = true;
        std::cout << "The MIDI thread could not get real-time priority; it runs at normal "
                     "priority."
                  << std::endl;
    }
}

bool MidiEngine::stopped() const
{
    return _jack && _jack->stopped();
}

void MidiEngine::callback(double delta, std::vector<unsigned char>* bytes, void* engine)
{
    static_cast<MidiEngine*>(engine)->handleCallback(delta, bytes);
}

void MidiEngine::alsaCallback(double delta, std::vector<unsigned char>* bytes, void* engine)
{
    // RtMidi's input thread starts at normal priority and cannot be reached before its first
    // message; asked once, from inside it.
    auto* self = static_cast<MidiEngine*>(engine);
    if (!self->_priorityAsked.exchange(true) && !RealtimePriority::request())
        self->_priorityRefused = true;
    self->handleCallback(delta, bytes);
}

void MidiEngine::jackHandler(
    void* engine, double delta, const unsigned char* bytes, std::size_t size)
{
    static_cast<MidiEngine*>(engine)->dispatch(delta, bytes, size);
}

void MidiEngine::handleCallback(double delta, std::vector<unsigned char>* bytes)
{
    if (bytes == nullptr || bytes->empty())
        return;
    dispatch(delta, bytes->data(), bytes->size());
}

void MidiEngine::dispatch(double delta, const unsigned char* bytes, std::size_t size)
{
    // On JACK the cycle holds the lock already (taken without waiting); this only counts up.
    MidiGuard guard(MidiLock::mutex());
    if (_inputClosed)
        return;
    if (_dispatching) {
        // A listener handing the engine a message while one is delivered: an event of its own,
        // so that the one the other listeners still read stays as it came.
        MidiEvent event(bytes, size, delta);
        deliver(event);
        return;
    }
    _dispatching = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done { _dispatching };
    // Within the reserved room: no allocation.
    _incoming.message().assign(bytes, bytes + size);
    _incoming.delta(delta);
    deliver(_incoming);
}

void MidiEngine::deliver(MidiEvent& event)
{
    // By index: a listener may register another one while the loop runs.
    for (std::size_t i = 0; i < _listeners.size(); ++i)
        _listeners[i]->handleMidiMessage(event);
}

void MidiEngine::sendHook(SendHook hook)
{
    MidiGuard guard(MidiLock::mutex());
    _sendHook = std::move(hook);
}
