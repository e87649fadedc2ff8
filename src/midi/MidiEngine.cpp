/*
 * Opens one MIDI back end, ALSA first and JACK if that fails, and runs the cycles in which
 * registered listeners take messages. On ALSA each message is queued for the program's own thread,
 * whose callbacks lead to beginListeners(), dispatch() and endListeners(); on JACK the process
 * cycle's callbacks do the same, and with no thread running the listeners, wake() runs a cycle on
 * its caller. The GUI thread publishes and clears listener slots through atomics, then polls
 * cycleEnded() before letting go of what a cycle may still use. Closing therefore goes in order:
 * feeder, flag, wait, thread.
 */
#include "midi/MidiEngine.h"

#include "midi/AlsaMidiClient.h"
#include "midi/JackMidiClient.h"
#include "midi/MidiPortPolicy.h"

#include <chrono>
#include <iostream>
#include <thread>

namespace {

using Policy = MidiPortPolicy;

} // namespace

// The first client that opens is kept and the constructor returns there, so at most one of _alsa
// and _jack is set afterwards, and the other methods branch on that. With neither,
// _unavailableReason joins both errors for initialize() to print.
MidiEngine::MidiEngine(const std::string& jackClient, bool keyboard)
    : _ownClock(_thread)
    , _clock(&_ownClock)
    , _listenerCount(0)
    , _incoming(-1, -1, -1, 0)
    , _dispatching(false)
    , _keyboard(keyboard)
    , _inputClosed(false)
    , _abandoned(false)
    , _external(false)
    , _priorityReported(false)
    , _stopReported(false)
{
    for (std::atomic<MidiEngineListener*>& listener : _listeners)
        listener.store(nullptr, std::memory_order_relaxed);
    // Written once, so that its pages are the process's before the first message.
    _incoming.message().resize(INPUT_BYTES);
    // clear() keeps the capacity, so dispatch() can later assign up to 65536 bytes without
    // allocating.
    _incoming.message().clear();
    std::string alsaError;
    _alsa = std::make_unique<AlsaMidiClient>();
    if (_alsa->open(alsaError)) {
        _output.backend(nullptr, _alsa.get());
        return;
    }
    // available() and backend() test only the pointers, so a client that failed to open must not
    // stay behind.
    _alsa.reset();
    _unavailableReason = "the ALSA sequencer cannot be opened (" + alsaError + ")";
    _jack = std::make_unique<JackMidiClient>();
    std::string jackError;
    if (_jack->open(jackClient.c_str(), jackError)) {
        _unavailableReason.clear();
        _output.backend(_jack.get(), nullptr);
        _ownClock.jack(_jack.get());
        return;
    }
    _jack.reset();
    _unavailableReason += " and " + jackError;
}

MidiEngine::~MidiEngine()
{
    // Returns at once if the input was closed earlier; otherwise it waits for the cycle under way,
    // so that listeners have sent their last before the flush.
    closeInput();
    // What was sent last (the note-offs at quit) leaves before the client goes.
    if (_jack) {
        _jack->flush();
        _jack->close();
    }
    // The output was given plain pointers to the clients, so they are cleared before the ALSA
    // client is destroyed.
    _output.backend(nullptr, nullptr);
    // Matters when closeInput() gave up on a cycle and returned before its own stop().
    _thread.stop();
    _alsa.reset();
}

void MidiEngine::initialize()
{
    if (!available()) {
        std::cout << "MIDI unavailable: " << _unavailableReason
                  << (_keyboard ? ". Pads play only from the computer keyboard."
                                : ". Nothing can be played.")
                  << std::endl;
        return;
    }
    // JACK's process cycle runs the listeners, so no MIDI thread is started on this path.
    if (_jack) {
        initializeJack();
        return;
    }
    // The MIDI thread first: RtMidi's input thread queues for it from the first message on.
    if (!startInputThread())
        std::cerr << "MidiEngine: the MIDI thread could not start; MIDI input is not handled."
                  << std::endl;
    _alsa->start(&MidiEngine::alsaQueue, this);
}

void MidiEngine::initializeJack()
{
    // The callbacks are set before activate(), so they are in place when the cycles begin.
    _jack->handler(&MidiEngine::jackCycle, &MidiEngine::jackHandler, this, &MidiEngine::jackEnd);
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
    // With a loop the input is left unconnected and _inputPort stays empty; the output is still
    // connected below, and the loop is reported last.
    const bool loop = Policy::throughBothWays(sources, _jack->ports(false), isOwn);
    if (sources.empty())
        std::cerr << "MidiEngine: no ports available to connect the MIDI input to." << std::endl;
    else if (!loop && !_jack->connect(true, sources[chosen]))
        std::cout << Policy::notConnectedLine(true, sources[chosen]) << std::endl;
    else if (!loop)
        _inputPort = sources[chosen];

    // Listed after our input port exists, as ALSA lists it: the count includes it, the default
    // skips it (the program would feed itself).
    const std::vector<std::string> sinks = _jack->ports(false);
    std::cout << Policy::foundLine(false, sinks.size()) << std::endl;
    // Registered whatever the choice, so that a patchbay can connect it later.
    _jack->registerPort(false, Policy::OUTPUT_PORT);
    chosen = 0;
    const bool found = Policy::find(false, sinks, chosen);
    if (found)
        std::cout << Policy::usingLine(false, sinks[chosen], chosen) << std::endl;
    // Without a match, the default is the first port that is not the program's own: if sinks holds
    // an own port and then a synth, chosen moves from 0 to 1. If all are its own, chosen reaches
    // sinks.size(), and the next test connects nothing.
    while (!found && chosen < sinks.size() && isOwn(sinks[chosen]))
        ++chosen;
    if (!found && !sinks.empty() && chosen == sinks.size()) {
        std::cout << Policy::ONLY_OWN_OUTPUT_LINE << std::endl;
    } else {
        if (!found)
            std::cout << Policy::defaultLine(false, chosen) << std::endl;
        // An empty list gets here too, with chosen equal to its size of 0, so it is ruled out
        // before sinks[chosen] is read.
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
    // Removing a listener empties its slot without lowering the count, and slots are not reused:
    // after eight registrations a ninth is refused, even if one of the eight has gone.
    if (count == MAX_LISTENERS) {
        std::cerr << "MidiEngine: no room for another listener." << std::endl;
        return;
    }
    _listeners[count].store(listener, std::memory_order_relaxed);
    // The listener is in place before a cycle counts it.
    _listenerCount.store(count + 1, std::memory_order_release);
}

// Clears every slot that holds the listener, so one registered twice goes entirely. The other
// slots keep their places, so a loop walking them by index neither skips nor repeats a listener.
bool MidiEngine::removeListener(MidiEngineListener* listener)
{
    const std::size_t count = _listenerCount.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < count; ++i)
        if (_listeners[i].load(std::memory_order_relaxed) == listener)
            _listeners[i].store(nullptr, std::memory_order_seq_cst);
    // A cycle that loaded the listener before is still under way: it ends first.
    return cycleEnded();
}

bool MidiEngine::cycleEnded() const
{
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(HANDOVER_MILLISECONDS);
    // The deadline is looked at only while a cycle is seen running: an idle engine returns true at
    // once, and a cycle that hangs gives false after about 1000 ms.
    while ((_jack && _jack->inCycle()) || _thread.inCycle()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

bool MidiEngine::threaded() const
{
    // Tested before the threads, because JACK may still be running after the input closes: its
    // cycles then no longer reach the listeners, and wake() has to run them.
    if (_inputClosed.load(std::memory_order_seq_cst))
        return false;
    return _external.load(std::memory_order_acquire) || _thread.running()
        || (_jack != nullptr && _jack->running());
}

void MidiEngine::wake()
{
    // After an abandoned cycle neither branch is taken: threaded() is false, but guiRunsCycles()
    // is false as well.
    if (threaded())
        _thread.wake();
    // The GUI thread never takes the MIDI side from a cycle that did not let go of it.
    else if (guiRunsCycles())
        runCycle();
}

void MidiEngine::externalThread(bool on)
{
    _external.store(on, std::memory_order_release);
}

bool MidiEngine::startInputThread()
{
    return _thread.start(
        &MidiEngine::threadCycle, &MidiEngine::threadMessage, this, &MidiEngine::threadEnd);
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

void MidiEngine::runCycle()
{
    beginListeners();
    endListeners();
}

// Slots emptied by removeListener() load as null and are skipped. The slot is loaded once and that
// copy is both tested and called, since the GUI thread may clear the slot in between.
void MidiEngine::beginListeners()
{
    const std::size_t count = _listenerCount.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < count; ++i)
        if (MidiEngineListener* listener = _listeners[i].load(std::memory_order_seq_cst))
            listener->beginCycle();
}

void MidiEngine::endListeners()
{
    const std::size_t count = _listenerCount.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < count; ++i)
        if (MidiEngineListener* listener = _listeners[i].load(std::memory_order_seq_cst))
            listener->endCycle();
}

bool MidiEngine::closeInput()
{
    // A repeated call, such as the destructor's, gives the first call's outcome without waiting
    // again.
    if (_inputClosed.load(std::memory_order_seq_cst))
        return !_abandoned.load();
    // Nothing is queued for the MIDI thread any more: RtMidi's callback goes before the thread.
    if (_alsa)
        _alsa->closeInput();
    // A cycle that starts after this finds the flag set; one under way is waited for.
    _inputClosed.store(true, std::memory_order_seq_cst);
    // Nothing resets _abandoned, so guiRunsCycles() stays false from here on and the GUI thread
    // cannot run the listeners alongside the cycle that still has them.
    if (!cycleEnded()) {
        _abandoned.store(true, std::memory_order_release);
        std::cout << "The MIDI side did not finish its cycle within a second; what it uses is "
                     "kept, not freed."
                  << std::endl;
        return false;
    }
    _thread.stop();
    return true;
}

void MidiEngine::reportStatus()
{
    // Both reports latch a flag of their own, so this can be called repeatedly and prints each
    // line once.
    if (stopped() && !_stopReported) {
        _stopReported = true;
        std::cout << (_keyboard ? "MIDI has stopped: the JACK server has gone. Pads play only "
                                  "from the computer keyboard, without sound."
                                : "MIDI has stopped: the JACK server has gone. Nothing can be "
                                  "played.")
                  << std::endl;
    }
    const bool refused = _thread.priorityRefused() || (_alsa && _alsa->priorityRefused())
        || (_jack && _jack->priorityRefused());
    if (refused && !_priorityReported) {
        _priorityReported = true;
        std::cout << "The MIDI thread could not get real-time priority; it runs at normal "
                     "priority."
                  << std::endl;
    }
}

MidiEngine::Backend MidiEngine::backend() const
{
    return _jack ? Backend::JACK : (_alsa ? Backend::ALSA : Backend::NONE);
}

bool MidiEngine::stopped() const
{
    return _jack && _jack->stopped();
}

std::uint64_t MidiEngine::current() const
{
    return _ownClock.now();
}

void MidiEngine::callback(double delta, std::vector<unsigned char>* bytes, void* engine)
{
    static_cast<MidiEngine*>(engine)->handleCallback(delta, bytes);
}

void MidiEngine::alsaQueue(void* engine, double delta, const unsigned char* bytes, std::size_t size)
{
    static_cast<MidiEngine*>(engine)->queueInput(delta, bytes, size);
}

void MidiEngine::threadCycle(void* engine)
{
    static_cast<MidiEngine*>(engine)->beginListeners();
}

void MidiEngine::threadEnd(void* engine)
{
    static_cast<MidiEngine*>(engine)->endListeners();
}

void MidiEngine::threadMessage(
    void* engine, double delta, const unsigned char* bytes, std::size_t size)
{
    static_cast<MidiEngine*>(engine)->dispatch(delta, bytes, size);
}

void MidiEngine::jackCycle(void* engine)
{
    // JACK can go on calling after closeInput(), since the client stays open to send; the flag
    // then leaves the listeners to the GUI thread.
    auto* self = static_cast<MidiEngine*>(engine);
    if (!self->_inputClosed.load(std::memory_order_seq_cst))
        self->beginListeners();
}

void MidiEngine::jackEnd(void* engine)
{
    auto* self = static_cast<MidiEngine*>(engine);
    if (!self->_inputClosed.load(std::memory_order_seq_cst))
        self->endListeners();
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
    // Empty messages stop here, as they do in queueInput(), so listeners get at least one byte.
    if (bytes == nullptr || bytes->empty() || _inputClosed.load(std::memory_order_acquire))
        return;
    // A listener that calls back in during delivery is already inside a cycle, so its message is
    // delivered alone, without a second beginCycle() and endCycle() around it.
    if (_dispatching) {
        dispatch(delta, bytes->data(), bytes->size());
        return;
    }
    beginListeners();
    dispatch(delta, bytes->data(), bytes->size());
    endListeners();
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
    // Clears the flag on every way out, a listener's exception included. Left set, it would make
    // each later message look nested, with an allocated event of its own.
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

bool MidiEngine::portsActive() const
{
    if (_inputClosed.load() || stopped())
        return false;
    return available();
}

std::vector<std::string> MidiEngine::listPorts(bool input)
{
    // Past this test one client is set, so _alsa can be dereferenced whenever _jack is null.
    if (!portsActive())
        return {};
    return _jack ? _jack->ports(input) : _alsa->ports(input);
}

bool MidiEngine::isOwnPort(const std::string& name) const
{
    return _jack ? _jack->isOwnPort(name) : AlsaMidiClient::isOwnPort(name);
}

bool MidiEngine::portListNotifies() const
{
    return _jack != nullptr;
}

std::uint64_t MidiEngine::portChanges() const
{
    return _jack ? _jack->portChanges() : 0;
}

const std::string& MidiEngine::startPort(bool input) const
{
    // The ALSA client keeps its own record. The two strings here are filled by initializeJack(),
    // and stay empty when a connection failed or there is no back end.
    if (_alsa)
        return _alsa->startPort(input);
    return input ? _inputPort : _outputPort;
}

// The connection is cut before the wait, so that nothing new joins what is being drained. On JACK
// an empty name skips the cut but still waits two cycles; on ALSA the wait is bounded by
// HANDOVER_MILLISECONDS.
void MidiEngine::detachInput(const std::string& from)
{
    if (_jack) {
        if (!from.empty())
            _jack->disconnect(true, from);
        // What the old port sent before the cut is handled in these cycles.
        _jack->waitCycles(2);
        return;
    }
    if (!_alsa)
        return;
    // Then the MIDI thread handles what RtMidi's input thread queued.
    _alsa->detachInput();
    waitInputIdle(HANDOVER_MILLISECONDS);
}

bool MidiEngine::attachInput(const std::string& to)
{
    if (_jack)
        return _jack->connect(true, to);
    return _alsa && _alsa->attachInput(to);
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
    if (_alsa)
        _alsa->detachOutput();
}

bool MidiEngine::attachOutput(const std::string& to)
{
    if (_jack)
        return _jack->connect(false, to);
    return _alsa && _alsa->attachOutput(to);
}
