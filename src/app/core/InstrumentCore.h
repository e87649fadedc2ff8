#pragma once

#include "app/core/HistoryKeeper.h"
#include "midi/MidiEngine.h"
#include "midi/MidiPortWatcher.h"
#include "pad/midi/MidiRemapper.h"
#include "stat/PadStatistics.h"

#include <QString>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class CommandLine;
class Session;
class Settings;

// The instrument without its display, as both programs build it: the MIDI engine on its ports
// (opened here), the port watcher, the remapper with the pad table the MIDI side plays, the
// statistics and the learned model counted on the MIDI side, the history file that keeps them,
// and the quit path. The window puts its scene on top of it; without a display (--no-gui) it
// plays alone. [GUI] only, the thread that builds it; the MIDI side runs as the engine and the
// remapper say.
class InstrumentCore {
public:
    // How often the engine's news and the ports are looked at, and the pad events drained where
    // no frame drains them.
    static constexpr int TICK_MS = 200;
    static constexpr const char* NO_SYNTHESISER = "No synthesiser connected: nothing will sound";
    // The starter pad set (what Insert gives on the selector's Triad column on pads 0-7 and its
    // Seventh column on pads 8-15, in octave 4), by its resource name.
    static constexpr const char* STARTER_PAD_SET = "res/starter.xml";

    // Opens the MIDI system (its JACK client named jackClient) and both ports, starts the port
    // watch, reads the history file (unless history is false) before the MIDI side counts.
    // keyboard: a window's computer keyboard plays the pads too.
    InstrumentCore(const std::string& jackClient, bool history, bool keyboard);
    // The quit path, if it has not run.
    ~InstrumentCore();

    MidiEngine& engine() { return _engine; }
    MidiPortWatcher& ports() { return _ports; }
    MidiRemapper& remapper() { return _remapper; }
    PadStatistics& statistics() { return _statistics; }
    HistoryKeeper& history() { return _history; }
    // Why the history file was not read, empty when it was (said on the console already).
    const QString& historyProblem() const { return _historyProblem; }

    // Called on every tick, after the engine's news and the ports.
    void onTick(std::function<void()> tick) { _ticks.push_back(std::move(tick)); }
    // The output is on a port.
    bool outputConnected() const { return !_ports.current(false).empty(); }

    // The pad set to start with, each tried in turn until one opens: under a session its
    // pads.xml (a file that does not load is the session's problem), then the starter set;
    // otherwise the one named on the command line, else (unless --empty) the one opened or saved
    // last, else with --starter the starter set. open() loads one, true when it did (a file that
    // does not load says why itself, in failure too). A pad set named on the line and opened is
    // remembered as the last one.
    static void openFirstPadSet(const CommandLine& line, Settings& settings, Session* session,
        const std::function<bool(const QString& file, std::string& failure)>& open);
    // The key and the mode as the settings keep them (an unknown value leaves them as they are).
    static void restoreKey(const Settings& settings);

    // The quit path, once: every note off while the MIDI side still runs, then no cycle may
    // reach the pads (this thread runs what is left of the MIDI side), nothing is drained to the
    // pad listeners any more, and what was learned is saved. Also run at exit() (the X
    // connection broke: the toolkit exits with no return from the event loop).
    void quit();

private:
    MidiEngine _engine;
    MidiPortWatcher _ports;
    MidiRemapper _remapper;
    PadStatistics _statistics;
    HistoryKeeper _history;
    QString _historyProblem;
    QTimer _timer;
    std::vector<std::function<void()>> _ticks;
    bool _quit;
};
