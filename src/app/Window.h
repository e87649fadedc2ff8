#pragma once

#include "app/GLWidget.h"
#include "control/ControlCommand.h"
#include "util/StatusLine.h"

#include <QMainWindow>

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <array>
#include <bitset>
#include <memory>

class PadController;
class ChordSelector;
class PadStatBoxPlot;
class ChordSuggestor;
class Controls;
class ControlsMenu;
class GfxFtStringObject;
class HistoryKeeper;
class MidiPortMenu;
class MidiPortWatcher;
class QAction;
class QKeyEvent;
class QMessageBox;
class QSocketNotifier;
class Settings;
class QTimer;

// The main window: hosts the scene view, repaints it every 50 ms, offers the File menu and turns
// computer keys into pad, key and mode commands. [GUI] only: keyboard pads go to the MIDI side
// through the remapper's ring. It drives the components that
// start-up gives it through non-owning pointers; every command does nothing while its pointer is
// null.
class Window : public QMainWindow {
    Q_OBJECT

public:
    Window();
    ~Window() override;

    GLWidget& glWidget() { return _glWidget; }

    PadController* padController() const { return _padController; }
    // Also drains its pad events when the MIDI side says they pile up, between frames.
    void padController(PadController* controller);
    // Set by later start-up stages once these components exist; null until then.
    ChordSelector* chordSelector() const { return _chordSelector; }
    void chordSelector(ChordSelector* selector) { _chordSelector = selector; }
    PadStatBoxPlot* boxPlot() const { return _boxPlot; }
    ChordSuggestor* suggestor() const { return _suggestor; }
    GfxFtStringObject* suggestLabel() const { return _suggestLabel; }
    void boxPlot(PadStatBoxPlot* plot) { _boxPlot = plot; }
    void suggestor(ChordSuggestor* suggestor) { _suggestor = suggestor; }
    void suggestLabel(GfxFtStringObject* label) { _suggestLabel = label; }
    // What keeps the statistics across runs: told when Control+0 forgot them.
    void history(HistoryKeeper* keeper) { _history = keeper; }
    // The one status line under the key label: its fixed fields ("Edit" or "Play", voice leading
    // when on, and those the other parts set) and one message slot.
    GfxFtStringObject* statusLabel() const { return _statusLabel; }
    void statusLabel(GfxFtStringObject* label);
    // Rewrites the status line from the play mode and the switches it names.
    void updateStatus();
    // One field of the status line; empty text hides it.
    void statusField(StatusLine::Field field, const std::string& text);
    // A message in the status line for a few seconds, or until the next one.
    void statusMessage(const std::string& text);
    const StatusLine& status() const { return _status; }
    bool voiceLeadingShown() const { return _voiceLeading; }

    // Tells the player of a problem in a message box that does not block the window (the console
    // has its own line): at once when the window is up, else as soon as it shows. Boxes shown so
    // far and still open, for tests.
    void tellProblem(const QString& title, const QString& text);
    QList<QMessageBox*> problemBoxes() const;

    // Keyboard pads enter the remapper like controller pads, at velocity 100.
    void pressPad(unsigned int pad);
    void releasePad(unsigned int pad);
    void clearPad(unsigned int pad);
    void setPlayMode(bool play);
    // Control+0: the statistics and the learned model start afresh, whether the box plot shows
    // or not, and so does the history file.
    void resetStatistics();
    // P: the box plot flattens or extrudes, while it is visible.
    void toggleDepth();
    // Pause, or "All notes off" in the MIDI menu: everything the program sounded goes off, held
    // pads are forgotten, and the synthesiser is told to stop every note on every channel.
    void panic();
    QAction* panicAction() const { return _panicAction; }
    // L, or "Voice leading" in the MIDI menu: every pad's chords voiced close to the chord before,
    // or each in its own voicing. Said on the console ("Voice leading: on" or "... off"), shown on
    // the status line and kept in the settings.
    void voiceLeading(bool on);
    bool voiceLeading() const { return _voiceLeading; }
    QAction* voiceLeadingAction() const { return _voiceLeadingAction; }
    // At start-up, once the pad controller and the settings are set: the switch as the settings
    // keep it, without a console line.
    void restoreVoiceLeading();
    // M: tonal or statistical suggestions, named by the suggestion-mode label.
    void toggleSuggestMode();
    // The selector's chord, or its whole column, onto the first empty pads; only while the
    // selector is shown.
    void handleAddChord();
    void dumpChordColumn();

    // Opens a pad set file: the pads and their labels change together, or, when the file does not
    // load, nothing changes and the player is told why (console and message box).
    bool openPadSet(const QString& fileName);
    // Where the pad set opened or saved last is remembered; none: nothing is.
    void settings(Settings* settings) { _settings = settings; }

    QAction* openAction() const { return _openAction; }
    QAction* saveAction() const { return _saveAction; }
    QAction* quitAction() const { return _quitAction; }
    // The MIDI menu beside File lists and switches the watcher's ports.
    MidiPortMenu* midiMenu() const { return _midiMenu; }
    void midiPorts(MidiPortWatcher* watcher);

    // ---- MIDI control ----
    // The controls: the commands they run come here (runCommand()), learning takes the keys it
    // needs first, and the MIDI menu offers their entries. Null: none.
    void controls(Controls* controls);
    Controls* controls() const { return _controls; }
    ControlsMenu* controlsMenu() const { return _controlsMenu.get(); }
    // A command that a control or a key runs. done: the MIDI side ran it already in its cycle
    // (what is left is its line and its display); value: the program of pad-set-select.
    void runCommand(ControlCommand command, unsigned int value = 0, bool done = false);
    void keyUp();
    void keyDown();
    void nextMode();
    void previousMode();
    // The pad set in use (opened or saved last), empty for none.
    const QString& padSetFile() const { return _padSetFile; }
    // Page Down and Page Up, or a control: the next or previous pad set of that one's folder, in
    // name order, wrapping; a program change: the (index + 1)-th.
    void stepPadSet(int by);
    void selectPadSet(unsigned int index);

    // The pad that a key plays, or -1 for any other key; the key that plays a pad.
    static int padOfKey(int key);
    static int keyOfPad(int pad);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // A window that loses the keyboard never sees the release of a key held down: its pads are
    // released then, so no chord keeps sounding behind a dialog, another window (activation) or
    // a menu (the window keeps the activation, but its focus goes to the popup).
    void changeEvent(QEvent* event) override;
    // The problems told before the window was up are shown now.
    void showEvent(QShowEvent* event) override;
    // The menu bar never keeps the keyboard once no menu is open (after Escape, a click
    // elsewhere, a choice or a lone Alt): it goes back to the window, so that keys play pads.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private slots:
    void savePadToFile();
    void openPadDataFile();
    // The repaint timer: what the MIDI side played reaches the scene, then the scene draws if
    // anything changed.
    void tick();

private:
    void createMenus();
    // The status line's text to its label, and a wake-up for when its message goes.
    void showStatus();
    void sendPad(unsigned int pad, int status);
    // The selector is there and drawn (also while it slides out).
    bool selectorShown() const;
    void selectorKeyPress(QKeyEvent* event, bool control);
    // Ends a sounding audition, shown or not.
    void stopAudition();
    // The switch to the remapper, the menu item and the status line.
    void applyVoiceLeading(bool on);
    int padOfRelease(const QKeyEvent* event) const;
    void releaseKeyboardPads();
    // The pad set opened or saved, as the one to open next time.
    void remember(const QString& fileName);
    // A pad set of the folder, or the reason there is none.
    void openFromFolder(const QString& fileName);
    // Z: the suggested chord as a keyboard pad, until Z is let go.
    void pressSuggested();
    void releaseSuggested();

    GLWidget _glWidget;
    PadController* _padController;
    ChordSelector* _chordSelector;
    PadStatBoxPlot* _boxPlot;
    ChordSuggestor* _suggestor;
    HistoryKeeper* _history;
    GfxFtStringObject* _suggestLabel;
    GfxFtStringObject* _statusLabel;
    StatusLine _status;
    // Wakes the status line when its message goes (not a child: the repaint timer is the one).
    std::unique_ptr<QTimer> _statusTimer;
    // Voice leading is on: the remapper leads, the status line and the menu item say so.
    bool _voiceLeading;
    QTimer* _timer;
    QSocketNotifier* _padEvents;
    Settings* _settings;
    QAction* _openAction;
    QAction* _saveAction;
    QAction* _quitAction;
    QAction* _panicAction;
    QAction* _voiceLeadingAction;
    MidiPortMenu* _midiMenu;
    // Problems told while the window was not shown yet, and the boxes open now.
    QList<QPair<QString, QString>> _pendingProblems;
    // Closed boxes delete themselves and drop out.
    QList<QPointer<QMessageBox>> _problemBoxes;
    // Pads pressed from the keyboard and not yet released, and the physical key (scan code, 0
    // for none) that pressed each: its release may come with another key code (Shift+3 is #).
    std::bitset<16> _keyboardPads;
    std::array<quint32, 16> _padScanCodes;
    // MIDI control: the controls and their menu entries; the pad set in use and the one the
    // folder's steps stand on; the pad Z holds (-1: none).
    Controls* _controls;
    std::unique_ptr<ControlsMenu> _controlsMenu;
    QString _padSetFile;
    QString _padSetPlace;
    int _suggestedKeyPad;
};
