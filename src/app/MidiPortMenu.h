#pragma once

#include <QMenu>

class MidiPortWatcher;

// The "MIDI" menu: lists the input ports and the output ports present when it opens, marks the
// ones in use and switches to the one clicked (the player's pick stays until he picks another or
// it goes). Ports that would close a loop through MIDI through ports are shown but disabled.
// Below them, the window's own actions (it owns them; they are put back whenever the menu is
// rebuilt). GUI thread only. Without a watcher (or without MIDI) it says that no port is there.
class MidiPortMenu : public QMenu {
    Q_OBJECT

public:
    explicit MidiPortMenu(QWidget* parent);

    void midiPorts(MidiPortWatcher* watcher) { _watcher = watcher; }
    // An action of the window's, shown below the ports on every rebuild; not owned.
    void addWindowAction(QAction* action);
    void removeWindowAction(QAction* action);
    // Fills the menu with the ports present now (it does so each time it opens).
    void refresh();

private:
    void addPorts(bool input);

    MidiPortWatcher* _watcher;
    QList<QAction*> _windowActions;
};
