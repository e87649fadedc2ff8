#pragma once

#include "app/core/ControlHost.h"
#include "key/KeyStateListener.h"
#include "midi/MidiPortListener.h"
#include "stat/SuggestMode.h"

#include <QString>

#include <string>

class CommandLine;
class ConsoleStatus;
class ControlKeeper;
class TakeKeeper;
class InstrumentCore;
class QuitSignals;
class Session;
class Settings;

// The program without a display (--no-gui): the instrument core in a core application, played
// from the MIDI controller, with the status line on the console. No window, no splash, no
// OpenGL, no platform plugin. It plays in play mode (every hit counted, as the box plot would),
// with the settings' key, mode, voice leading, instrument, output channel and suggestion mode,
// keeps the takes (SIGUSR1 saves the last one) and runs the controls file's commands.
// [GUI] only: the thread of the event loop.
class HeadlessProgram : public KeyStateListener, public MidiPortListener, public ControlHost {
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

    // The controls' commands, as the window runs them, said on the console; learning shows in
    // the console's status line.
    void runCommand(ControlCommand command, unsigned int value, bool done) override;
    void learnStatus(const std::string& text) override;
    void statusMessage(const std::string& text) override;

private:
    const CommandLine& _line;
    Settings& _settings;
    QuitSignals& _signals;
    Session* _session;
    InstrumentCore* _core;
    // While run() runs: the console's status line, the takes, the controls, the suggestion mode
    // and the pad set the folder's steps stand on.
    ConsoleStatus* _console;
    TakeKeeper* _takes;
    ControlKeeper* _controls;
    SuggestMode _suggest;
    QString _padSetPlace;
};
