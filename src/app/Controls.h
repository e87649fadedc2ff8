#pragma once

#include "app/PadLearner.h"
#include "app/SuggestedChord.h"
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

class PadController;
class QKeyEvent;
class QSocketNotifier;
class Settings;
class Window;

// The GUI's side of MIDI control: the controls bound to commands, kept in the controls file, and
// handed to the control stage as a table after each change (and whenever the pads' notes move);
// the commands the controls run, as the control stage reports them; learning a control (F2:
// choose a command with its key or in the menu, then move the control) and the pads' notes (F3);
// the suggested chord; sustain held in the program. Off (--no-controls), it neither reads nor
// writes the file. [GUI]: the notices wake it through an eventfd, and every frame drains them.
class Controls : public QObject {
public:
    // Where learning a control stands: choosing a command, or waiting for the control.
    enum class Step { OFF, CHOOSE, BIND };

    Controls(Window& window, PadController& pads, bool on,
        std::string path = ControlsFile::defaultPath());
    // Lets go of the window's menu and learning.
    ~Controls() override;

    // At start-up: the file's controls. A file that cannot be used is said on the console and
    // its message returned (empty when all went well): a bad one is moved aside and no control is
    // bound; a later version's is left as it is, and this run writes none.
    QString load();
    // Where the problems of later writes go (a message box), once each.
    void tell(std::function<void(const QString&)> problem) { _tell = std::move(problem); }
    // The suggestor that ranks the suggested chord; the settings that keep sustain.
    void suggestor(ChordSuggestor* suggestor) { _suggested.suggestor(suggestor); }
    void settings(Settings* settings);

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
    // Learning a control or the pads ends, and nothing changes.
    void cancel();
    Step step() const { return _step; }
    PadLearner& padLearner() { return _padLearner; }
    void learnPads();
    // F2, F3 and Escape, and a command key while a command is being chosen: true when taken.
    bool keyPressed(QKeyEvent* event);

    // "Sustain holds chords".
    void sustain(bool on);
    bool sustain() const { return _sustain; }

    SuggestedChord& suggestedChord() { return _suggested; }
    // Each frame, after the pad events: the notices, the pads' notes, the suggested chord.
    void frame();
    // The notices the MIDI side left: commands run, controls learned, notes for the pads.
    void drain();

private:
    void run(const ControlNotice& notice);
    void bind(const ControlSource& source, ControlCommand command);
    // The table of the bindings and the pads' notes, to the control stage.
    void publish();
    void save();
    void status(const std::string& text);

    Window& _window;
    PadController& _pads;
    ControlsFile _file;
    bool _on;
    bool _writable;
    std::vector<ControlBinding> _bindings;
    std::bitset<128> _padNotes;
    std::uint64_t _padsVersion;
    Step _step;
    ControlCommand _command;
    PadLearner _padLearner;
    SuggestedChord _suggested;
    bool _sustain;
    Settings* _settings;
    std::string _lastProblem;
    std::function<void(const QString&)> _tell;
    QSocketNotifier* _notifier;
};
