#include "midi/MidiPortWatcher.h"

#include "midi/JackMidiClient.h"
#include "midi/MidiEngine.h"
#include "midi/MidiLock.h"

#include <RtMidi.h>

#include <algorithm>
#include <cctype>
#include <iostream>

namespace {

// The engine's own names (see MidiEngine.cpp): its ALSA clients and the ports it opens.
const char* const ALSA_OWN_CLIENTS[] = { "ZrMidiIn:", "ZrMidiOut:" };
const char* const INPUT_PORT = "RtMidi Input";
const char* const OUTPUT_PORT = "RtMidi Output";
const char* const WATCH_CLIENT = "ZrMidiWatch";
// Looks at the JACK port list after each registration or removal the server tells of.
const int LOOKS_AFTER_CHANGE = 4;

const char* rule(bool input)
{
    return input ? "MPD" : "FLUID";
}

std::vector<std::string> portNames(RtMidi& midi)
{
    std::vector<std::string> names;
    try {
        const unsigned int count = midi.getPortCount();
        for (unsigned int i = 0; i < count; ++i)
            names.push_back(midi.getPortName(i));
    } catch (const RtMidiError&) {
        // A port that went while it was listed: the next listing sees the rest.
    }
    return names;
}

// Opens the port of that name on the engine's object, by its index there now.
bool openByName(RtMidi& midi, const std::string& name, const char* portName)
{
    const std::vector<std::string> names = portNames(midi);
    const auto at = std::find(names.begin(), names.end(), name);
    if (at == names.end())
        return false;
    try {
        midi.openPort(static_cast<unsigned int>(at - names.begin()), portName);
    } catch (const RtMidiError& error) {
        error.printMessage();
    }
    return midi.isPortOpen();
}

} // namespace

MidiPortWatcher::MidiPortWatcher(MidiEngine& engine)
    : _engine(engine)
    , _seenChanges(0)
    , _scanned(false)
    , _looksLeft(0)
{
    _in.current = engine._inputPort;
    _out.current = engine._outputPort;
    if (engine._midiIn) {
        try {
            _alsaSources = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, WATCH_CLIENT);
            _alsaSinks = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, WATCH_CLIENT);
        } catch (const RtMidiError& error) {
            // Without them the ports stay as start-up chose them.
            error.printMessage();
            _alsaSources.reset();
            _alsaSinks.reset();
        }
    }
}

MidiPortWatcher::~MidiPortWatcher() = default;

void MidiPortWatcher::addListener(MidiPortListener* listener)
{
    _listeners.push_back(listener);
}

bool MidiPortWatcher::active() const
{
    if (_engine._inputClosed || _engine.stopped())
        return false;
    return _engine._jack != nullptr || (_alsaSources && _alsaSinks);
}

void MidiPortWatcher::poll()
{
    if (!active())
        return;
    if (_engine._jack) {
        // The server tells of a change before its port list shows it (the list follows at the
        // next cycle), so a few more looks follow each change.
        const std::uint64_t changes = _engine._jack->portChanges();
        if (changes != _seenChanges || !_scanned)
            _looksLeft = LOOKS_AFTER_CHANGE;
        _seenChanges = changes;
        if (_looksLeft == 0)
            return;
        --_looksLeft;
    }
    _scanned = true;
    // The output first: when both go, the input's release then has nothing left to send.
    rescan(false);
    rescan(true);
}

std::vector<std::string> MidiPortWatcher::listing(bool input)
{
    if (!active())
        return {};
    if (_engine._jack)
        return _engine._jack->ports(input);
    return input ? portNames(*_alsaSources) : portNames(*_alsaSinks);
}

std::vector<std::string> MidiPortWatcher::ports(bool input)
{
    std::vector<std::string> names = listing(input);
    names.erase(std::remove_if(names.begin(), names.end(),
                    [this](const std::string& name) { return isOwn(name); }),
        names.end());
    return names;
}

const std::string& MidiPortWatcher::current(bool input) const
{
    return direction(input).current;
}

bool MidiPortWatcher::pinned(bool input) const
{
    return direction(input).pinned;
}

bool MidiPortWatcher::isOwn(const std::string& name) const
{
    if (_engine._jack)
        return _engine._jack->isOwnPort(name);
    return std::any_of(std::begin(ALSA_OWN_CLIENTS), std::end(ALSA_OWN_CLIENTS),
        [&](const char* client) { return name.starts_with(client); });
}

bool MidiPortWatcher::follows(bool input, const std::string& name) const
{
    return name.find(rule(input)) != std::string::npos;
}

bool MidiPortWatcher::isThroughPort(const std::string& name)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("midi through") != std::string::npos;
}

bool MidiPortWatcher::wouldLoop(bool input, const std::string& name) const
{
    return isThroughPort(name) && isThroughPort(direction(!input).current);
}

// The start-up line's words for a port of the rule, the port's name for any other.
std::string MidiPortWatcher::described(bool input, const std::string& name) const
{
    if (follows(input, name))
        return input ? "MPD" : "Fluid Synth";
    return std::string(input ? "MIDI input " : "MIDI output ") + name;
}

void MidiPortWatcher::rescan(bool input)
{
    Direction& d = direction(input);
    const std::vector<std::string> names = listing(input);
    if (std::find(names.begin(), names.end(), d.refused) == names.end())
        d.refused.clear();
    if (!d.current.empty()) {
        const auto at = std::find(names.begin(), names.end(), d.current);
        if (at == names.end()) {
            std::cout << "Lost " << described(input, d.current) << " on port " << d.index
                      << ". Waiting for a port named like " << rule(input) << "." << std::endl;
            switchTo(input, std::string(), false);
            d.pinned = false;
        } else {
            d.index = static_cast<std::size_t>(at - names.begin());
        }
    }
    if (d.pinned || (!d.current.empty() && follows(input, d.current)))
        return;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (!follows(input, name) || isOwn(name) || wouldLoop(input, name) || name == d.refused)
            continue;
        if (!switchTo(input, name, !d.current.empty())) {
            d.refused = name;
            std::cout << "Could not connect the MIDI " << (input ? "input" : "output") << " to "
                      << name << "." << std::endl;
            return;
        }
        d.index = i;
        if (input)
            std::cout << "Using MPD on port " << i << std::endl;
        else
            std::cout << "Using Fluid Synth on port " << i << std::endl;
        return;
    }
}

bool MidiPortWatcher::use(bool input, const std::string& name)
{
    if (!active())
        return false;
    Direction& d = direction(input);
    const std::vector<std::string> names = listing(input);
    const auto at = std::find(names.begin(), names.end(), name);
    if (at == names.end() || isOwn(name) || wouldLoop(input, name))
        return false;
    if (name != d.current) {
        const bool oldPresent = std::find(names.begin(), names.end(), d.current) != names.end();
        if (!switchTo(input, name, oldPresent))
            return false;
        d.index = static_cast<std::size_t>(at - names.begin());
        std::cout << "Using " << described(input, name) << " on port " << d.index << std::endl;
    }
    d.pinned = true;
    return true;
}

bool MidiPortWatcher::switchTo(bool input, const std::string& to, bool oldPresent)
{
    const bool ok = input ? switchInput(to) : switchOutput(to, oldPresent);
    direction(input).current = ok ? to : std::string();
    return ok;
}

bool MidiPortWatcher::switchInput(const std::string& to)
{
    const std::string& from = _in.current;
    if (_engine._jack) {
        JackMidiClient& jack = *_engine._jack;
        if (!from.empty())
            jack.disconnect(true, from);
        // What the old port sent before the cut is handled in these cycles (the lock is free).
        jack.waitCycles(2);
        {
            MidiGuard guard(MidiLock::mutex());
            notify(MidiPortChange::INPUT_CHANGED);
        }
        return to.empty() || jack.connect(true, to);
    }
    RtMidiIn& midiIn = *_engine._midiIn;
    // Without the lock: closing joins the input thread, which may be waiting for it.
    if (midiIn.isPortOpen())
        midiIn.closePort();
    {
        MidiGuard guard(MidiLock::mutex());
        notify(MidiPortChange::INPUT_CHANGED);
    }
    // The reopened thread asks for real-time priority again at its first message.
    _engine._priorityAsked = false;
    return to.empty() || openByName(midiIn, to, INPUT_PORT);
}

bool MidiPortWatcher::switchOutput(const std::string& to, bool oldPresent)
{
    const std::string& from = _out.current;
    // Held throughout: no pad hit may sound between the note-offs and the new connection.
    MidiGuard guard(MidiLock::mutex());
    notify(oldPresent ? MidiPortChange::OUTPUT_LEAVING : MidiPortChange::OUTPUT_GONE);
    if (_engine._jack) {
        JackMidiClient& jack = *_engine._jack;
        // The note-offs (and anything queued before them) leave on the old connection.
        jack.flush();
        if (!from.empty())
            jack.disconnect(false, from);
        return to.empty() || jack.connect(false, to);
    }
    RtMidiOut& midiOut = *_engine._midiOut;
    if (midiOut.isPortOpen())
        midiOut.closePort();
    _engine._outputOpen = !to.empty() && openByName(midiOut, to, OUTPUT_PORT);
    return to.empty() || _engine._outputOpen;
}

void MidiPortWatcher::notify(MidiPortChange change)
{
    for (MidiPortListener* listener : _listeners)
        listener->handlePortChange(change);
}
