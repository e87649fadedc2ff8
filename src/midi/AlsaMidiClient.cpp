#include "midi/AlsaMidiClient.h"

#include "midi/MidiPortPolicy.h"
#include "midi/RealtimePriority.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <iostream>
#include <sstream>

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

// A listing that survives a port going while it is listed: the next listing sees the rest. A
// port whose name cannot be read (an error the callback took) is left out.
std::vector<std::string> portNames(RtMidi& midi)
{
    std::vector<std::string> names;
    try {
        const unsigned int count = midi.getPortCount();
        for (unsigned int i = 0; i < count; ++i) {
            std::string name = midi.getPortName(i);
            if (!name.empty())
                names.push_back(std::move(name));
        }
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

AlsaMidiClient::AlsaMidiClient()
    : _queue(nullptr)
    , _user(nullptr)
    , _callbackSet(false)
    , _outputOpen(false)
    , _outputErrors(0)
    , _priorityAsked(false)
    , _priorityRefused(false)
    , _guiThread(std::this_thread::get_id())
{
}

AlsaMidiClient::~AlsaMidiClient()
{
    closeInput();
    // Deleting the input object stops its thread for good.
    _midiOut.reset();
    _midiIn.reset();
}

bool AlsaMidiClient::open(std::string& error)
{
    try {
        QuietAlsaOpen quiet;
        _midiIn = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, Policy::INPUT_CLIENT);
        _midiOut = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, Policy::OUTPUT_CLIENT);
    } catch (const RtMidiError& e) {
        error = clause(e);
        _midiIn.reset();
        _midiOut.reset();
        return false;
    }
    // From here on the output never throws nor prints on the MIDI thread.
    _midiOut->setErrorCallback(&AlsaMidiClient::outputError, this);
    return true;
}

void AlsaMidiClient::outputError(RtMidiError::Type type, const std::string& text, void* self)
{
    auto* client = static_cast<AlsaMidiClient*>(self);
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING)
        return;
    client->_outputErrors.fetch_add(1, std::memory_order_relaxed);
    // A call of the GUI thread's (opening, listing) says what it met, as RtMidi would have.
    if (std::this_thread::get_id() == client->_guiThread)
        std::cerr << '\n' << text << "\n\n";
}

void AlsaMidiClient::start(Queue queue, void* user)
{
    _queue = queue;
    _user = user;
    bool loop = false;
    try {
        loop = Policy::throughBothWays(
            portNames(*_midiIn), portNames(*_midiOut), [](const std::string&) { return false; });
    } catch (const RtMidiError&) {
        // The guarded blocks below meet the same error and report it.
    }
    openInput(!loop);
    openOutput();
    if (loop)
        std::cout << Policy::LOOP_LINE << std::endl;
}

void AlsaMidiClient::openInput(bool connect)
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
    } catch (const std::out_of_range&) {
        // No port at all: RtMidi said so.
    }
    _midiIn->setCallback(&AlsaMidiClient::callback, this);
    _midiIn->ignoreTypes(false, false, false);
    _callbackSet = true;
}

void AlsaMidiClient::openOutput()
{
    const std::vector<std::string> names = portNames(*_midiOut);
    const std::size_t count = names.size();
    std::cout << Policy::foundLine(false, count) << std::endl;
    std::size_t chosen = 0;
    const bool found = Policy::find(false, names, chosen);
    if (found)
        std::cout << Policy::usingLine(false, names[chosen], chosen) << std::endl;
    // The default must not be this program's own input: every message passed through would come
    // straight back in and circle for ever.
    while (!found && chosen < count && Policy::isOwnAlsaInput(names[chosen]))
        ++chosen;
    if (!found && count > 0 && chosen == count) {
        std::cout << Policy::ONLY_OWN_OUTPUT_LINE << std::endl;
        return;
    }
    if (!found)
        std::cout << Policy::defaultLine(false, chosen) << std::endl;
    // With the error callback the output reports instead of throwing.
    _midiOut->openPort(static_cast<unsigned int>(chosen), Policy::OUTPUT_PORT);
    if (_midiOut->isPortOpen() && chosen < count)
        _outputPort = names[chosen];
    _outputOpen = _midiOut->isPortOpen();
}

void AlsaMidiClient::callback(double delta, std::vector<unsigned char>* bytes, void* self)
{
    // RtMidi's input thread starts at normal priority and cannot be reached before its first
    // message; asked once, from inside it. It only queues: the MIDI thread handles the message.
    auto* client = static_cast<AlsaMidiClient*>(self);
    if (!client->_priorityAsked.exchange(true) && !RealtimePriority::request())
        client->_priorityRefused = true;
    if (bytes != nullptr && !bytes->empty() && client->_queue != nullptr)
        client->_queue(client->_user, delta, bytes->data(), bytes->size());
}

std::vector<std::string> AlsaMidiClient::ports(bool input)
{
    if (!_sources) {
        try {
            _sources = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, Policy::WATCH_CLIENT);
            _sinks = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, Policy::WATCH_CLIENT);
        } catch (const RtMidiError& error) {
            // Without them the ports stay as start-up chose them.
            error.printMessage();
            _sources.reset();
            _sinks.reset();
            return {};
        }
    }
    return input ? portNames(*_sources) : portNames(*_sinks);
}

bool AlsaMidiClient::isOwnPort(const std::string& name)
{
    return Policy::isOwnAlsa(name);
}

void AlsaMidiClient::detachInput()
{
    // Joins RtMidi's input thread, which never waits for anything of ours.
    if (_midiIn && _midiIn->isPortOpen())
        _midiIn->closePort();
}

bool AlsaMidiClient::attachInput(const std::string& to)
{
    if (!_midiIn)
        return false;
    // The new input thread asks for real-time priority again at its first message.
    _priorityAsked = false;
    return openPort(true, to);
}

void AlsaMidiClient::detachOutput()
{
    if (!_midiOut)
        return;
    _outputOpen = false;
    if (_midiOut->isPortOpen())
        _midiOut->closePort();
}

bool AlsaMidiClient::attachOutput(const std::string& to)
{
    if (!_midiOut)
        return false;
    _outputOpen = openPort(false, to);
    return _outputOpen;
}

// Opens the port of that name, by its index there now.
bool AlsaMidiClient::openPort(bool input, const std::string& name)
{
    RtMidi& midi = input ? static_cast<RtMidi&>(*_midiIn) : static_cast<RtMidi&>(*_midiOut);
    const std::vector<std::string> names = portNames(midi);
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

void AlsaMidiClient::closeInput()
{
    if (!_midiIn || !_callbackSet)
        return;
    _callbackSet = false;
    try {
        // The callback first: RtMidi's input thread queues nothing once it returns.
        _midiIn->cancelCallback();
        _midiIn->closePort();
    } catch (const RtMidiError& error) {
        error.printMessage();
    }
}

bool AlsaMidiClient::send(const unsigned char* bytes, std::size_t size)
{
    // No port: nothing is lost on the way, there is no synthesiser to hear it.
    if (!_outputOpen.load(std::memory_order_acquire))
        return true;
    const std::size_t before = _outputErrors.load(std::memory_order_relaxed);
    _midiOut->sendMessage(bytes, size);
    return _outputErrors.load(std::memory_order_relaxed) == before;
}
