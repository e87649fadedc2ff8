#pragma once

#include "key/KeyStateListener.h"
#include "midi/MidiPortListener.h"

class CommandLine;
class InstrumentCore;
class QuitSignals;
class Session;
class Settings;

// The program without a display (--no-gui): the instrument core in a core application, played
// from the MIDI controller, with the status line on the console. No window, no splash, no
// OpenGL, no platform plugin. It plays in play mode (every hit counted, as the box plot would),
// with the settings' key, mode, voice leading, instrument, output channel and suggestion mode.
// [GUI] only: the thread of the event loop.
class HeadlessProgram : public KeyStateListener, public MidiPortListener {
public:
    // The command line, the settings (the user's, or the session's) and the signal watch outlive
    // it; session: the session it opens, none without a session manager.
    HeadlessProgram(
        const CommandLine& line, Settings& settings, QuitSignals& quitSignals, Session* session);

    // Builds the core, opens the first pad set, runs the event loop until a quitting signal
    // comes, then quits: every note off, what was learned saved. Returns the exit code.
    int run();

    // The pads' notes follow the key and the mode.
    void handleKeyStateChanged() override;
    // A new synthesiser hears the instrument picked.
    bool handlePortChange(MidiPortChange change) override;

private:
    const CommandLine& _line;
    Settings& _settings;
    QuitSignals& _signals;
    Session* _session;
    InstrumentCore* _core;
};
