#pragma once

#include "midi/VelocityCurve.h"

#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <set>
#include <string>

// The program's one settings object: what it keeps between runs apart from what the suggestions
// learned and the pad sets. The user's: a file of QSettings under $XDG_CONFIG_HOME/pallomex/
// ("pallomex.conf"), written at each change. A session's (under a session manager): the
// session's "state.conf", read once into a scratch copy of its own that takes the changes, and
// written whole only by save(); the user's file is then neither read nor written. A setting that
// cannot be kept (the file cannot be written) is said once, to whoever listens. GUI thread.
class Settings {
public:
    // The user's: the file under the configuration folder of the moment ($XDG_CONFIG_HOME, else
    // ~/.config).
    Settings();
    // A session's, kept in sessionFile: what the file holds is read now when it exists
    // (loadProblem() says when it cannot be). The last pad set and the dialogs' folder are not a
    // session's: they read empty and are not kept.
    explicit Settings(const QString& sessionFile);

    // The pad set opened or saved last, empty for none.
    QString lastPadSet() const;
    void lastPadSet(const QString& fileName);
    // Voice leading on or off.
    bool voiceLeading() const;
    void voiceLeading(bool on);
    // The internal tempo in hundredths of a beat a minute ("play/tempo" keeps beats a minute,
    // 20 to 300; 120 where none or a bad value is kept).
    unsigned int tempo() const;
    void tempo(unsigned int hundredths);
    // The controller pads' velocity curve ("play/velocityCurve": linear, soft, hard or fixed;
    // linear where none or a bad value is kept).
    VelocityCurve::Kind velocityCurve() const;
    void velocityCurve(VelocityCurve::Kind kind);
    // Sustain held in the program ("Sustain holds chords"), off by default.
    bool sustain() const;
    void sustain(bool on);
    // The key (0 to 11), the scale mode (its ScaleModeName), the suggestion mode (its SuggestMode)
    // and the selector's octave (1 to 7); what is kept is checked by whoever reads it.
    int key() const;
    void key(int key);
    int mode() const;
    void mode(int mode);
    int suggestMode() const;
    void suggestMode(int mode);
    int octave() const;
    void octave(int octave);
    // The General MIDI program picked (0 to 127), -1 for none yet; the output channel (0 to 15).
    int program() const;
    void program(int program);
    int outputChannel() const;
    void outputChannel(int channel);
    // The folder the file dialogs used last, empty for none.
    QString folder() const;
    void folder(const QString& folder);
    // Whether the main window shows: a session's keeps it (hidden until shown once); the user's
    // window always shows.
    bool windowShown() const;
    void windowShown(bool shown);
    // Latch on: a session's keeps it ("play/latch"); the user's never does (off at each start).
    bool latch() const;
    void latch(bool on);

    // Told once for each setting that cannot be kept, in one line that names it and the file.
    void onProblem(std::function<void(const std::string&)> told) { _told = std::move(told); }
    // The folder a MIDI file was saved to last (the take dialogs' own), empty for none.
    QString lastMidiFolder() const;
    void lastMidiFolder(const QString& folder);
    // Told after a kept value changed (set to what it was, nothing changed).
    void onChange(std::function<void()> changed) { _changed = std::move(changed); }

    // A session's settings, not the user's.
    bool session() const { return !_sessionFile.isEmpty(); }
    // Why a session's file could not be read, empty when it was read or is not there.
    const std::string& loadProblem() const { return _loadProblem; }
    // A session's: every value to its file at once (a temporary file in the same folder, renamed
    // over it once complete). False, with the line that says why in failure.
    bool save(std::string& failure);

    // Where the settings are kept.
    QString fileName() const { return session() ? _sessionFile : _settings.fileName(); }
    // Written to the file now (it is written at quit and now and then anyway).
    void sync() { _settings.sync(); }

private:
    void keep(const char* key, const QVariant& value, const char* what);

    // A session's file, its scratch copy's folder and why it could not be read; all empty for
    // the user's.
    QString _sessionFile;
    std::unique_ptr<QTemporaryDir> _scratch;
    std::string _loadProblem;
    QSettings _settings;
    std::function<void(const std::string&)> _told;
    std::function<void()> _changed;
    // The settings said not to be kept.
    std::set<std::string> _refused;
};
