#pragma once

#include "session/NsmClient.h"

#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <string>

class MidiRemapper;
class QuitSignals;
class Settings;

// The program under a session manager (NSM_URL set at start): it joins the session before
// anything opens a MIDI port, keeps the session's state in the folder the manager names (the pad
// set in "pads.xml", the key, the mode, the switches and the window's visibility in
// "state.conf", the controls in "controls.xml") instead of the user's files, writes them all
// when the manager saves, and tells the manager when they changed, when they were saved and
// whether the window shows. [GUI] only.
class Session {
public:
    static constexpr const char* APPLICATION = "Chord Pallomex";
    // How long the manager has to answer the announce.
    static constexpr int ANNOUNCE_WAIT_MS = 2000;
    static constexpr const char* PADS_FILE = "pads.xml";
    static constexpr const char* STATE_FILE = "state.conf";
    static constexpr const char* CONTROLS_FILE = "controls.xml";

    // From NSM_URL when it is set: announces (":optional-gui:" too when the program has a
    // window to show), waits at most ANNOUNCE_WAIT_MS for the manager's answer, then for its
    // open, the event loop turning. Null where there is no session: NSM_URL unset; not an
    // address, no answer in time or a refusal (each said in one line: the program runs as
    // without a manager); or a quitting signal came meanwhile (quitSignals.received() says so).
    static std::unique_ptr<Session> join(
        const std::string& executable, bool optionalGui, QuitSignals& quitSignals);
    ~Session();

    // The client id the manager gave: the name of the program's JACK client.
    const std::string& clientId() const { return _open.clientId; }
    // The session's folder, and its files in it.
    QString path() const;
    QString padSetFile() const;
    QString stateFile() const;
    QString controlsFile() const;
    // The folder was not there: a new session, which writes nothing until it is saved.
    bool fresh() const { return _fresh; }
    bool optionalGui() const { return _optionalGui; }
    // The session's settings (state.conf), in place of the user's.
    Settings& settings() { return *_settings; }
    NsmClient& client() { return *_client; }

    // What a save writes the pad set from.
    void pads(MidiRemapper* remapper) { _remapper = remapper; }
    // A file more that a save writes (the controls), after the others; false with why. None: no
    // more.
    void alsoSaves(std::function<bool(std::string&)> write) { _alsoSaves = std::move(write); }
    // Told after every save that wrote all the files (the window's edits are then saved).
    void onSaved(std::function<void()> saved) { _saved = std::move(saved); }
    // The manager asks to show (true) or hide the window.
    void onShowGui(std::function<void(bool)> show) { _showGui = std::move(show); }

    // A file of the session did not load (none: something else failed), as line says (on the
    // console already when said): the open's answer is an error (the first one), and a save
    // moves that file aside before it writes a new one.
    void problem(const QString& file, const std::string& line, bool said = false);
    // The open is done: "Loaded", or the error of the first problem (said on the console too).
    // From now on a change is a change.
    void opened();
    // Writes every file of the session, each one atomically; false, with why in failure, when
    // one could not be written. The manager's save and File > Save.
    bool save(std::string& failure);
    // Something the session's folder keeps has changed: the manager hears that it is dirty, once
    // after each open and save.
    void changed();
    bool dirty() const { return _dirty; }
    // The window shows or hides: kept in state.conf and told to the manager.
    void windowShown(bool shown);

private:
    Session(std::unique_ptr<NsmClient> client, bool optionalGui);
    void answerOpen(const NsmClient::Open& open);
    void answerSave();
    // A file that did not load is kept beside the new one: NAME.bad, else NAME.2.bad, ...
    bool moveAside(const QString& file, std::string& failure);

    std::unique_ptr<NsmClient> _client;
    bool _optionalGui;
    NsmClient::Open _open;
    bool _fresh;
    std::unique_ptr<Settings> _settings;
    MidiRemapper* _remapper;
    std::function<void()> _saved;
    std::function<bool(std::string&)> _alsoSaves;
    std::function<void(bool)> _showGui;
    // The first problem of the open, and the files that did not load and are not yet aside.
    std::string _problem;
    std::set<QString> _badFiles;
    bool _opening;
    bool _dirty;
    // What the manager was told of the window last: -1 nothing yet.
    int _shownTold;
};
