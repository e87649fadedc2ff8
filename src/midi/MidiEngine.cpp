#include "midi/MidiEngine.h"

#include "midi/JackMidiClient.h"
#include "midi/MidiPortPolicy.h"
#include "midi/RealtimePriority.h"

#include <RtMidi.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

using Policy = MidiPortPolicy;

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

// A listing that survives a port going while it is listed: the next listing sees the rest.
std::vector<std::string> portNamesOrWhatWasListed(RtMidi& midi)
{
    std::vector<std::string> names;
    try {
        const unsigned int count = midi.getPortCount();
        for (unsigned int i = 0; i < count; ++i)
            names.push_back(midi.getPortName(i));
    } catch (const RtMidiError&) {
    }
    return names;
}

// libasound's own report of a sequencer that does not open: the engine says it in its own words.
void quietAlsa(const char*, int, const char*, int, const char*, ...) { }

// While alive: libasound and RtMidi keep their reports of a failed open to themselves (the error
// still comes as RtMidiError, whose text the engine's own line carries).
class QuietAlsaOpen {
public:
    QuietAlsaOpen()
        : _cerr(std::cerr.rdbuf(_swallowed.rdbuf()))
    {
        snd_lib_error_set_handler(&quietAlsa);
    }
    ~QuietAlsaOpen()
    {
        snd_lib_error_set_handler(nullptr);
        std::cerr.rdbuf(_cerr);
    }

private:
    std::ostringstream _swallowed;
    std::streambuf* _cerr;
};

} // namespace

MidiEngine::MidiEngine()
    : _listenerCount(0)
    , _incoming(-1, -1, -1, 0)
    , _dispatching(false)
    , _muted(false)
    , _callbackSet(false)
    , _outputOpen(false)
    , _inputClosed(false)
    , _external(false)
    , _priorityAsked(false)
    , _priorityRefused(false)
    , _priorityReported(false)
    , _stopReported(false)
{
    for (std::atomic<MidiEngineListener*>& listener : _listeners)
        listener.store(nullptr, std::memory_order_relaxed);
    // Written once, so that its pages are the process's before the first message.
    _incoming.message().resize(INPUT_BYTES);
    _incoming.message().clear();
    std::string alsaError;
    try {
        QuietAlsaOpen quiet;
        _midiIn = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, Policy::INPUT_CLIENT);
        _midiOut = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, Policy::OUTPUT_CLIENT);
        return;
    } catch (const RtMidiError& error) {
        alsaError = clause(error);
    }
    _midiIn.reset();
    _midiOut.reset();
    _unavailableReason = "the ALSA sequencer cannot be opened (" + alsaError + ")";
    _jack = std::make_unique<JackMidiClient>();
    std::string jackError;
    if (_jack->open(Policy::JACK_CLIENT, jackError)) {
        _unavailableReason.clear();
        return;
    }
    _jack.reset();
    _unavailableReason += " and " + jackError;
}

MidiEngine::~MidiEngine()
{
    closeInput();
    // What was sent last (the note-offs at quit) leaves before the client goes.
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
        loop = Policy::throughBothWays(
            portNames(*_midiIn), portNames(*_midiOut), [](const std::string&) { return false; });
    } catch (const RtMidiError&) {
        // The guarded blocks below meet the same error and report it.
    }
    // The MIDI thread first: RtMidi's input thread queues for it from the first message on.
    if (!startInputThread())
        std::cerr << "MidiEngine: the MIDI thread could not start; MIDI input is not handled."
                  << std::endl;
    openInput(!loop);
    openOutput();
    if (loop)
        std::cout << Policy::LOOP_LINE << std::endl;
}

void MidiEngine::openInput(bool connect)
{
    try {
        const std::vector<std::string> names = portNames(*_midiIn);
        std::cout << Policy::foundLine(true, names.size()) << std::endl;
        std::size_t chosen = 0;
        if (Policy::find(true, names, chosen))
            std::cout << Policy::usingLine(true, names[chosen], chosen) << std::endl;
        else
            std::cout << Policy::defaultLine(true, 0) << std::endl;
        if (connect) {
            _midiIn->openPort(static_cast<unsigned int>(chosen), Policy::INPUT_PORT);
            _inputPort = names.at(chosen);
        }
    } catch (const RtMidiError& error) {
        error.printMessage();
    }
    _midiIn->setCallback(&MidiEngine::alsaCallback, this);
    _midiIn->ignoreTypes(false, false, false);
    _callbackSet = true;
}

void MidiEngine::openOutput()
{
    try {
        const std::vector<std::string> names = portNames(*_midiOut);
        const std::size_t count = names.size();
        std::cout << Policy::foundLine(false, count) << std::endl;
        std::size_t chosen = 0;
        const bool found = Policy::find(false, names, chosen);
        if (found)
            std::cout << Policy::usingLine(false, names[chosen], chosen) << std::endl;
        // The default must not be this program's own input: every message passed through
        // would come straight back in and circle for ever.
        while (!found && chosen < count && Policy::isOwnAlsaInput(names[chosen]))
            ++chosen;
        if (!found && count > 0 && chosen == count) {
            std::cout << Policy::ONLY_OWN_OUTPUT_LINE << std::endl;
            return;
        }
        if (!found)
            std::cout << Policy::defaultLine(false, chosen) << std::endl;
        _midiOut->openPort(static_cast<unsigned int>(chosen), Policy::OUTPUT_PORT);
        _outputPort = names.at(chosen);
    } catch (const RtMidiError& error) {
        error.printMessage();
    }
    _outputOpen = _midiOut->isPortOpen();
}

void MidiEngine::initializeJack()
{
    _jack->handler(&MidiEngine::jackCycle, &MidiEngine::jackHandler, this);
    if (!_jack->registerPort(true, Policy::INPUT_PORT) || !_jack->activate())
        std::cerr << "MidiEngine: the JACK server refused the MIDI input port." << std::endl;
    auto isOwn = [this](const std::string& name) { return _jack->isOwnPort(name); };

    const std::vector<std::string> sources = _jack->ports(true);
    std::cout << Policy::foundLine(true, sources.size()) << std::endl;
    std::size_t chosen = 0;
    if (Policy::find(true, sources, chosen))
        std::cout << Policy::usingLine(true, sources[chosen], chosen) << std::endl;
    else
        std::cout << Policy::defaultLine(true, 0) << std::endl;
    const bool loop = Policy::throughBothWays(sources, _jack->ports(false), isOwn);
    if (sources.empty())
        std::cerr << "MidiEngine: no ports available to connect the MIDI input to." << std::endl;
    else if (!loop && !_jack->connect(true, sources[chosen]))
        std::cout << Policy::notConnectedLine(true, sources[chosen]) << std::endl;
    else if (!loop)
        _inputPort = sources[chosen];
    _callbackSet = true;

    // Listed after our input port exists, as ALSA lists it: the count includes it, the default
    // skips it (the program would feed itself).
    const std::vector<std::string> sinks = _jack->ports(false);
    std::cout << Policy::foundLine(false, sinks.size()) << std::endl;
    // Registered whatever the choice, so that a patchbay can connect it later.
    _jack->registerPort(false, Policy::OUTPUT_PORT);
    _outputOpen = true;
    chosen = 0;
    const bool found = Policy::find(false, sinks, chosen);
    if (found)
        std::cout << Policy::usingLine(false, sinks[chosen], chosen) << std::endl;
    while (!found && chosen < sinks.size() && isOwn(sinks[chosen]))
        ++chosen;
    if (!found && !sinks.empty() && chosen == sinks.size()) {
        std::cout << Policy::ONLY_OWN_OUTPUT_LINE << std::endl;
    } else {
        if (!found)
            std::cout << Policy::defaultLine(false, chosen) << std::endl;
        if (sinks.empty())
            std::cerr << "MidiEngine: no ports available to connect the MIDI output to."
                      << std::endl;
        else if (!_jack->connect(false, sinks[chosen]))
            std::cout << Policy::notConnectedLine(false, sinks[chosen]) << std::endl;
        else
            _outputPort = sinks[chosen];
    }
    if (loop)
        std::cout << Policy::LOOP_LINE << std::endl;
}

void MidiEngine::addListener(MidiEngineListener* listener)
{
    const std::size_t count = _listenerCount.load(std::memory_order_relaxed);
    if (count == MAX_LISTENERS) {
        std::cerr << "MidiEngine: no room for another listener." << std::endl;
        return;
    }
    _listeners[count].store(listener, std::memory_order_relaxed);
    // The listener is in place before a cycle counts it.
    _listenerCount.store(count + 1, std::memory_order_release);
}

void MidiEngine::removeListener(MidiEngineListener* listener)
{
    const std::size_t count = _listenerCount.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < count; ++i)
        if (_listeners[i].load(std::memory_order_relaxed) == listener)
            _listeners[i].store(nullptr, std::memory_order_seq_cst);
    // A cycle that loaded the listener before is still under way: it ends first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (((_jack && _jack->inCycle()) || _thread.inCycle())
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

bool MidiEngine::threaded() const
{
    if (_inputClosed.load(std::memory_order_seq_cst))
        return false;
    return _external.load(std::memory_order_acquire) || _thread.running()
        || (_jack != nullptr && _jack->running());
}

void MidiEngine::wake()
{
    if (!threaded()) {
        runCycle();
        return;
    }
    _thread.wake();
}

void MidiEngine::externalThread(bool on)
{
    _external.store(on, std::memory_order_release);
}

bool MidiEngine::startInputThread()
{
    return _thread.start(&MidiEngine::threadCycle, &MidiEngine::threadMessage, this);
}

void MidiEngine::queueInput(double delta, const unsigned char* bytes, std::size_t size)
{
    if (size > 0)
        _thread.post(delta, bytes, size);
}

bool MidiEngine::waitInputIdle(int milliseconds)
{
    return _thread.waitIdle(milliseconds);
}

void MidiEngine::sendMidiMessage(MidiEvent& event)
{
    if (_muted)
        return;
    if (_jack) {
        _jack->send(event.message().data(), event.message().size());
    } else if (_outputOpen.load(std::memory_order_acquire)) {
        try {
            _midiOut->sendMessage(&event.message());
        } catch (const RtMidiError& error) {
            error.printMessage();
        }
    }
    if (_sendHook)
        _sendHook(event);
}

void MidiEngine::runCycle()
{
    const std::size_t count = _listenerCount.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < count; ++i)
        if (MidiEngineListener* listener = _listeners[i].load(std::memory_order_seq_cst))
            listener->beginCycle();
}

void MidiEngine::closeInput()
{
    // A cycle that starts after this finds the flag set; one under way is waited for.
    _inputClosed.store(true, std::memory_order_seq_cst);
    _thread.stop();
    if (_jack) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (_jack->inCycle() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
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
    const bool refused
        = _priorityRefused || _thread.priorityRefused() || (_jack && _jack->priorityRefused());
    if (refused && !_priorityReported) {
        _priorityReported = true;
        std::cout << "The MIDI thread could not get real-time priority; it runs at normal "
                     "priority."
                  << std::endl;
    }
}

MidiEngine::Backend MidiEngine::backend() const
{
    return _jack ? Backend::JACK : (_midiIn ? Backend::ALSA : Backend::NONE);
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
    // message; asked once, from inside it. It only queues: the MIDI thread handles the message.
    auto* self = static_cast<MidiEngine*>(engine);
    if (!self->_priorityAsked.exchange(true) && !RealtimePriority::request())
        self->_priorityRefused = true;
    if (bytes != nullptr)
        self->queueInput(delta, bytes->data(), bytes->size());
}

void MidiEngine::threadCycle(void* engine)
{
    static_cast<MidiEngine*>(engine)->runCycle();
}

void MidiEngine::threadMessage(
    void* engine, double delta, const unsigned char* bytes, std::size_t size)
{
    static_cast<MidiEngine*>(engine)->dispatch(delta, bytes, size);
}

void MidiEngine::jackCycle(void* engine)
{
    auto* self = static_cast<MidiEngine*>(engine);
    if (!self->_inputClosed.load(std::memory_order_seq_cst))
        self->runCycle();
}

void MidiEngine::jackHandler(
    void* engine, double delta, const unsigned char* bytes, std::size_t size)
{
    auto* self = static_cast<MidiEngine*>(engine);
    if (!self->_inputClosed.load(std::memory_order_seq_cst))
        self->dispatch(delta, bytes, size);
}

void MidiEngine::handleCallback(double delta, std::vector<unsigned char>* bytes)
{
    if (bytes == nullptr || bytes->empty() || _inputClosed.load(std::memory_order_acquire))
        return;
    if (!_dispatching)
        runCycle();
    dispatch(delta, bytes->data(), bytes->size());
}

void MidiEngine::dispatch(double delta, const unsigned char* bytes, std::size_t size)
{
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
    // By index up to the count: a listener may be registered while the loop runs.
    for (std::size_t i = 0; i < _listenerCount.load(std::memory_order_acquire); ++i)
        if (MidiEngineListener* listener = _listeners[i].load(std::memory_order_seq_cst))
            listener->handleMidiMessage(event);
}

void MidiEngine::sendHook(SendHook hook)
{
    _sendHook = std::move(hook);
}

bool MidiEngine::portsActive() const
{
    if (_inputClosed.load() || stopped())
        return false;
    return _jack != nullptr || _midiIn != nullptr;
}

std::vector<std::string> MidiEngine::listPorts(bool input)
{
    if (!portsActive())
        return {};
    if (_jack)
        return _jack->ports(input);
    if (!_alsaSources) {
        try {
            _alsaSources = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, Policy::WATCH_CLIENT);
            _alsaSinks = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, Policy::WATCH_CLIENT);
        } catch (const RtMidiError& error) {
            // Without them the ports stay as start-up chose them.
            error.printMessage();
            _alsaSources.reset();
            _alsaSinks.reset();
            return {};
        }
    }
    return input ? portNamesOrWhatWasListed(*_alsaSources) : portNamesOrWhatWasListed(*_alsaSinks);
}

bool MidiEngine::isOwnPort(const std::string& name) const
{
    if (_jack)
        return _jack->isOwnPort(name);
    return Policy::isOwnAlsa(name);
}

bool MidiEngine::portListNotifies() const
{
    return _jack != nullptr;
}

std::uint64_t MidiEngine::portChanges() const
{
    return _jack ? _jack->portChanges() : 0;
}

void MidiEngine::detachInput(const std::string& from)
{
    if (_jack) {
        if (!from.empty())
            _jack->disconnect(true, from);
        // What the old port sent before the cut is handled in these cycles.
        _jack->waitCycles(2);
        return;
    }
    if (!_midiIn)
        return;
    // Joins RtMidi's input thread, which never waits for anything of ours; then the MIDI thread
    // handles what it queued.
    if (_midiIn->isPortOpen())
        _midiIn->closePort();
    waitInputIdle(1000);
}

bool MidiEngine::attachInput(const std::string& to)
{
    if (_jack)
        return _jack->connect(true, to);
    if (!_midiIn)
        return false;
    // The new input thread asks for real-time priority again at its first message.
    _priorityAsked = false;
    return openAlsaPort(true, to);
}

void MidiEngine::detachOutput(const std::string& from)
{
    if (_jack) {
        // The note-offs (and anything queued before them) leave on the old connection.
        _jack->flush();
        if (!from.empty())
            _jack->disconnect(false, from);
        return;
    }
    if (!_midiOut)
        return;
    _outputOpen = false;
    if (_midiOut->isPortOpen())
        _midiOut->closePort();
}

bool MidiEngine::attachOutput(const std::string& to)
{
    if (_jack)
        return _jack->connect(false, to);
    if (!_midiOut)
        return false;
    _outputOpen = openAlsaPort(false, to);
    return _outputOpen;
}

// Opens the port of that name on the engine's object, by its index there now.
bool MidiEngine::openAlsaPort(bool input, const std::string& name)
{
    RtMidi& midi = input ? static_cast<RtMidi&>(*_midiIn) : static_cast<RtMidi&>(*_midiOut);
    const std::vector<std::string> names = portNamesOrWhatWasListed(midi);
    const auto at = std::find(names.begin(), names.end(), name);
    if (at == names.end())
        return false;
    try {
        midi.openPort(static_cast<unsigned int>(at - names.begin()),
            input ? Policy::INPUT_PORT : Policy::OUTPUT_PORT);
    } catch (const RtMidiError& error) {
        error.printMessage();
    }
    return midi.isPortOpen();
}
