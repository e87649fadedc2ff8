#pragma once

#include "app/core/ControlHost.h"
#include "control/ControlBinding.h"
#include "control/ControlNotice.h"
#include "control/ControlsFile.h"

#include <QObject>
#include <QString>

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MidiRemapper;
class QSocketNotifier;
class Settings;

// MIDI control as every program keeps it, with or without a window: the controls bound to
// commands, kept in the controls file and handed to the control stage as a table after each
// change (and whenever the pads' notes move); the commands the controls run, handed to the host
// as the control stage reports them; learning a control (choose a command, then move the
// control); sustain held in the program. Off (--no-controls), it neither reads nor writes the
// file. [GUI]: the notices wake it through an eventfd.
class ControlKeeper : public QObject {
public:
    // Where learning a control stands: choosing a command, or waiting for the control.
    enum class Step { OFF, CHOOSE, BIND };

    // chooseText: what learning says while a command is chosen (with a window: its key or the
    // menu; without: the next bound control moved).
    ControlKeeper(MidiRemapper& remapper, ControlHost& host, bool on, std::string path,
        const char* chooseText);
    ~ControlKeeper() override;

    // At start-up: the file's controls. A file that cannot be used is said on the console and
    // its message returned (empty when all went well): a bad one is moved aside and no control is
    // bound; a later version's is left as it is, and this run writes none.
    QString load();
    // Where the problems of later writes go (a message box), once each.
    void tell(std::function<void(const QString&)> problem) { _tell = std::move(problem); }
    // The settings that keep sustain (on at once where they say so).
    void settings(Settings* settings);
    // Under a session manager: a change is told (the session is dirty) and written by write(),
    // when the session saves, never at once.
    void deferWrites(std::function<void()> changed) { _changed = std::move(changed); }
    // Writes the controls file now (nothing when off or not to be written); false, with why.
    bool write(std::string& failure);

    const std::vector<ControlBinding>& bindings() const { return _bindings; }
    // Forgets one control, or all; the file is written at once.
    void forget(const ControlSource& source);
    void forgetAll();
    // The commands offered to learn, in the menu's order.
    static const std::vector<ControlCommand>& offered();

    // Learning a control. fromControl: started by a control (the learn command), so a bound
    // control moved next picks its command.
    void startLearning(bool fromControl = false);
    // The command the next control moved is bound to; from any step.
    void choose(ControlCommand command);
    // Learning a control (and, with the host, the pads) ends, and nothing changes.
    void cancel();
    Step step() const { return _step; }

    // "Sustain holds chords".
    void sustain(bool on);
    bool sustain() const { return _sustain; }

    // The notices the MIDI side left: commands run, controls learned, notes for the pads.
    void drain();
    // The pads' notes moved (a pad set, learned pads): the table again.
    void padsMoved();

private:
    void run(const ControlNotice& notice);
    void bind(const ControlSource& source, ControlCommand command);
    // The table of the bindings and the pads' notes, to the control stage.
    void publish();
    void save();
    void status(const std::string& text);

    MidiRemapper& _remapper;
    ControlHost& _host;
    ControlsFile _file;
    bool _on;
    bool _writable;
    std::vector<ControlBinding> _bindings;
    std::bitset<128> _padNotes;
    std::uint64_t _padsVersion;
    Step _step;
    ControlCommand _command;
    bool _sustain;
    Settings* _settings;
    const char* _chooseText;
    std::string _lastProblem;
    std::function<void(const QString&)> _tell;
    std::function<void()> _changed;
    QSocketNotifier* _notifier;
};
