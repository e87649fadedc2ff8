#pragma once

#include <QList>
#include <QObject>

class Controls;
class MidiPortMenu;
class QAction;
class QMenu;
class QWidget;

// The MIDI menu's entries for the controls, below the ports: "Learn a control…" (F2), the
// "Learn a control" list of commands (picking one waits for the control at once), "Controls"
// (each binding; clicking one forgets it), "Forget controls" (after a question), "Learn the
// pads" (F3) and "Sustain holds chords". [GUI].
class ControlsMenu : public QObject {
public:
    ControlsMenu(Controls& controls, MidiPortMenu& menu, QWidget* window);
    // Takes its entries out of the MIDI menu.
    ~ControlsMenu() override;

    QAction* learnAction() const { return _learn; }
    QMenu* commandsMenu() const { return _commands; }
    QMenu* controlsMenu() const { return _bound; }
    QAction* forgetAction() const { return _forget; }
    QAction* learnPadsAction() const { return _learnPads; }
    QAction* sustainAction() const { return _sustain; }

private:
    // The bindings as they are now.
    void fillControls();

    Controls& _controls;
    MidiPortMenu& _menu;
    QWidget* _window;
    QAction* _learn;
    QMenu* _commands;
    QMenu* _bound;
    QAction* _forget;
    QAction* _learnPads;
    QAction* _sustain;
    QList<QAction*> _entries;
};
