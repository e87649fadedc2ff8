#include "midi/MidiPortWatcher.h"

#include "midi/MidiEngine.h"
#include "midi/MidiPortPolicy.h"

#include <algorithm>
#include <iostream>

namespace {

using Policy = MidiPortPolicy;

// Looks at the JACK port list after each registration or removal the server tells of.
const int LOOKS_AFTER_CHANGE = 4;

} // namespace

MidiPortWatcher::MidiPortWatcher(MidiEngine& engine)
    : _engine(engine)
    , _seenChanges(0)
    , _scanned(false)
    , _looksLeft(0)
{
    _in.current = engine.startPort(true);
    _out.current = engine.startPort(false);
}

MidiPortWatcher::~MidiPortWatcher() = default;

void MidiPortWatcher::addListener(MidiPortListener* listener)
{
    _listeners.push_back(listener);
}

void MidiPortWatcher::poll()
{
    if (!_engine.portsActive())
        return;
    if (_engine.portListNotifies()) {
        // The server tells of a change before its port list shows it (the list follows at the
        // next cycle), so a few more looks follow each change.
        const std::uint64_t changes = _engine.portChanges();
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
    return _engine.listPorts(input);
}

std::vector<std::string> MidiPortWatcher::ports(bool input)
{
    std::vector<std::string> names = listing(input);
    names.erase(std::remove_if(names.begin(), names.end(),
                    [this](const std::string& name) { return _engine.isOwnPort(name); }),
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

bool MidiPortWatcher::wouldLoop(bool input, const std::string& name) const
{
    return Policy::isThrough(name) && Policy::isThrough(direction(!input).current);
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
            std::cout << Policy::lostLine(input, d.current, d.index) << std::endl;
            switchTo(input, std::string(), false);
            d.pinned = false;
        } else {
            d.index = static_cast<std::size_t>(at - names.begin());
        }
    }
    if (d.pinned || (!d.current.empty() && Policy::follows(input, d.current)))
        return;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (!Policy::follows(input, name) || _engine.isOwnPort(name) || wouldLoop(input, name)
            || name == d.refused)
            continue;
        if (!switchTo(input, name, !d.current.empty())) {
            d.refused = name;
            std::cout << Policy::notConnectedLine(input, name) << std::endl;
            return;
        }
        d.index = i;
        std::cout << Policy::usingLine(input, name, i) << std::endl;
        return;
    }
}

bool MidiPortWatcher::use(bool input, const std::string& name)
{
    if (!_engine.portsActive())
        return false;
    Direction& d = direction(input);
    const std::vector<std::string> names = listing(input);
    const auto at = std::find(names.begin(), names.end(), name);
    if (at == names.end() || _engine.isOwnPort(name) || wouldLoop(input, name))
        return false;
    if (name != d.current) {
        const bool oldPresent = std::find(names.begin(), names.end(), d.current) != names.end();
        if (!switchTo(input, name, oldPresent))
            return false;
        d.index = static_cast<std::size_t>(at - names.begin());
        std::cout << Policy::usingLine(input, name, d.index) << std::endl;
    }
    d.pinned = true;
    return true;
}

bool MidiPortWatcher::switchTo(bool input, const std::string& to, bool oldPresent)
{
    Direction& d = direction(input);
    const Switch result = input ? switchInput(to) : switchOutput(to, oldPresent);
    if (result == Switch::DONE)
        d.current = to;
    // A switch the MIDI side did not answer leaves the output where it was, if it is there.
    else if (result == Switch::FAILED || !oldPresent || input)
        d.current.clear();
    return result == Switch::DONE;
}

MidiPortWatcher::Switch MidiPortWatcher::switchInput(const std::string& to)
{
    // The old port's last messages are handled first, then what it held is released.
    _engine.detachInput(_in.current);
    if (!notify(MidiPortChange::INPUT_CHANGED))
        return Switch::STOPPED;
    return to.empty() || _engine.attachInput(to) ? Switch::DONE : Switch::FAILED;
}

MidiPortWatcher::Switch MidiPortWatcher::switchOutput(const std::string& to, bool oldPresent)
{
    // What sounds goes off on the old connection and the output stays muted until the new one
    // is in place: no hit sounds between the note-offs and the switch.
    if (!notify(oldPresent ? MidiPortChange::OUTPUT_LEAVING : MidiPortChange::OUTPUT_GONE)) {
        // Not answered: the port is left alone, and the MIDI side unmutes whenever it gets there.
        notify(MidiPortChange::OUTPUT_CHANGED);
        return Switch::STOPPED;
    }
    _engine.detachOutput(_out.current);
    const bool ok = to.empty() || _engine.attachOutput(to);
    notify(MidiPortChange::OUTPUT_CHANGED);
    return ok ? Switch::DONE : Switch::FAILED;
}

bool MidiPortWatcher::notify(MidiPortChange change)
{
    bool taken = true;
    for (MidiPortListener* listener : _listeners)
        taken = listener->handlePortChange(change) && taken;
    return taken;
}
