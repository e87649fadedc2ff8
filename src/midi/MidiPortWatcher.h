#pragma once

#include "midi/MidiPortListener.h"

#include <cstdint>
#include <string>
#include <vector>

class MidiEngine;

// Keeps the engine's two ports with the player at run time. While a direction's port does not
// follow the start-up rule (a name holding "MPD" for the input, "FLUID" for the output), it
// watches the port list and connects the first port that does as soon as it appears; a port the
// player picks stays until he picks another or it goes, then the rule's watch takes over again.
// Each connection and each loss is one console line. Before the output leaves a port, what
// sounds there goes off (through the listeners); when the input changes, what it held is released.
// Never our own ports, never input and output both on MIDI through ports (they would echo the
// output back in for ever).
// Threads (midi/Threads.h): [GUI] only. The listeners keep the MIDI side out of a switch through
// their rings (what sounds goes off and the output is muted before it leaves a port); the watcher
// waits for them, the MIDI side never waits for the watcher. JACK's port registration callback only
// counts up an atomic that poll() reads. Names, rules and console lines: MidiPortPolicy, as at
// start-up.
class MidiPortWatcher {
public:
    explicit MidiPortWatcher(MidiEngine& engine);
    ~MidiPortWatcher();

    // GUI thread; listeners are not owned and never removed.
    void addListener(MidiPortListener* listener);
    // GUI timer, a few times a second: looks at the ports when they may have changed (on JACK
    // when the server registered or removed a port, on ALSA every time: a cheap listing).
    void poll();

    // The ports one direction may use, by full name, in the MIDI system's order: sources for the
    // input, sinks for the output, our own left out.
    std::vector<std::string> ports(bool input);
    // The port in use, empty for none.
    const std::string& current(bool input) const;
    // Whether the player picked the port in use.
    bool pinned(bool input) const;
    // The player's pick: switches to the port and keeps it. False, with nothing changed, when the
    // port is not there, is our own or would close a loop through MIDI through ports.
    bool use(bool input, const std::string& name);
    // Whether using the port would put input and output both on MIDI through ports.
    bool wouldLoop(bool input, const std::string& name) const;

private:
    struct Direction {
        std::string current;
        // Its place in the last listing, for the console lines.
        std::size_t index = 0;
        bool pinned = false;
        // A port the rule could not connect: not tried again while it stays.
        std::string refused;
    };

    Direction& direction(bool input) { return input ? _in : _out; }
    const Direction& direction(bool input) const { return input ? _in : _out; }
    std::vector<std::string> listing(bool input);
    void rescan(bool input);
    // How a switch ended: done; the new port would not connect; stopped before anything moved,
    // because the MIDI side did not answer.
    enum class Switch { DONE, FAILED, STOPPED };

    bool switchTo(bool input, const std::string& to, bool oldPresent);
    Switch switchInput(const std::string& to);
    Switch switchOutput(const std::string& to, bool oldPresent);
    // False when a listener did not take the change in time.
    bool notify(MidiPortChange change);

    MidiEngine& _engine;
    std::vector<MidiPortListener*> _listeners;
    Direction _in;
    Direction _out;
    std::uint64_t _seenChanges;
    bool _scanned;
    int _looksLeft;
};
