#pragma once

#include <QMenu>

class MidiPortWatcher;

// The "MIDI" menu: lists the input ports and the output ports present when it opens, marks the
// ones in use and switches to the one clicked (the player's pick stays until he picks another or
// it goes). Ports that would close a loop through MIDI through ports are shown but disabled.
// GUI thread only. Without a watcher (or without MIDI) it says that no port is there.
class MidiPortMenu : public QMenu {
    Q_OBJECT

public:
    explicit MidiPortMenu(QWidget* parent);

    void midiPorts(MidiPortWatcher* watcher) { _watcher = watcher; }
    // Fills the menu with the ports present now (it does so each time it opens).
    void refresh();

private:
    void addPorts(bool input);

    MidiPortWatcher* _watcher;
};
