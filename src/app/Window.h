#pragma once

#include "app/GLWidget.h"
#include "app/HeldKeys.h"
#include "control/ControlCommand.h"
#include "midi/MidiPortListener.h"
#include "util/StatusLine.h"

#include <QMainWindow>

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <array>
#include <bitset>
#include <functional>
#include <memory>

class PadController;
class ChordSelector;
class PadStatBoxPlot;
class ChordSuggestor;
class Controls;
class ControlsMenu;
class GfxFtStringObject;
class HistoryKeeper;
class InstrumentMenu;
class KeysWindow;
class MidiPortMenu;
class PadSetEdits;
class QActionGroup;
class QLabel;
class MidiPortWatcher;
class PlayMenu;
class QAction;
class TakeEntry;
class QKeyEvent;
class QMessageBox;
class QSocketNotifier;
class Settings;
class TakeActions;
class TakeKeeper;
class QTimer;
class Session;

// The main window: hosts the scene view, repaints it every 50 ms, offers the File, Edit, MIDI and
// Help menus, shows the status line under the scene and turns computer keys into pad, key and
// mode commands. It keeps the pad set's edits (undo, redo, whether the set changed since it was
// opened or saved) and asks before work is lost. [GUI] only: keyboard pads go to the MIDI side
// through the remapper's ring. It drives the components that start-up gives it through
// non-owning pointers; every command does nothing while its pointer is null.
class Window : public QMainWindow, public MidiPortListener {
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
    // Its auditions sound on the output channel.
    void chordSelector(ChordSelector* selector);
    PadStatBoxPlot* boxPlot() const { return _boxPlot; }
    ChordSuggestor* suggestor() const { return _suggestor; }
    GfxFtStringObject* suggestLabel() const { return _suggestLabel; }
    void boxPlot(PadStatBoxPlot* plot) { _boxPlot = plot; }
    void suggestor(ChordSuggestor* suggestor) { _suggestor = suggestor; }
    void suggestLabel(GfxFtStringObject* label) { _suggestLabel = label; }
    // What keeps the statistics across runs: told when Control+0 forgot them.
    void history(HistoryKeeper* keeper) { _history = keeper; }
    // The one status line, under the scene in the window's own type (readable at any size): its
    // fixed fields ("Edit" or "Play", voice leading when on, and those the other parts set) and
    // one message slot. Its text as shown.
    QString statusText() const;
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
    // At start-up, once the components and the settings are set: voice leading, the key, the
    // mode, the suggestion mode, the selector's octave, the instrument and the output channel as
    // the settings keep them, without console lines.
    void restoreSettings();
    // M: the next suggestion mode, named by the suggestion-mode label and kept in the settings.
    void toggleSuggestMode();
    // The General MIDI program (0 to 127) sent to the synthesiser now, at start and whenever the
    // output port changes; kept in the settings.
    void instrument(int program);
    InstrumentMenu* instrumentMenu() const { return _instrumentMenu; }
    // The output channel (0 to 15) of the pads and auditions; kept in the settings.
    void outputChannel(int channel);
    int outputChannel() const { return _outputChannel; }
    QActionGroup* channelActions() const { return _channelActions; }
    // The selector's chord, or its whole column, onto the first empty pads; only while the
    // selector is shown.
    void handleAddChord();
    void dumpChordColumn();

    // Opens a pad set file, as an edit: the pads and their labels change together, or, when the
    // file does not load, nothing changes and the player is told why (console and message box).
    // The set opened is the one saved: unchanged.
    bool openPadSet(const QString& fileName, std::string* failure = nullptr);
    // The pad edits: undo and redo (Control+Z, Control+Shift+Z), and whether the set changed.
    PadSetEdits* padEdits() const { return _edits.get(); }
    // The pad set differs from what was opened or saved last: the title shows "*".
    bool padSetModified() const;
    // Something the pad set file keeps changed besides the pads (the play style's values): the
    // set is changed until it is saved or another is opened.
    void padSetChanged();
    // Before the pad set is lost (open, quit, close): when it has changed, asks "Save changes?"
    // with Save (Return), Discard (Alt+D) and Cancel (Escape). True to go on.
    bool askToSave();
    // Quitting by a signal: no question; a changed pad set goes to unsaved.xml, then the window
    // closes.
    void quitWithoutQuestions();
    // Where unsaved pads are kept over a quit by signal: $XDG_DATA_HOME/pallomex/unsaved.xml.
    static QString unsavedFile();
    // At start-up, once the window shows: when unsaved pads were kept, asks "Restore unsaved
    // pads?" (Return restores them, as an edit; Escape discards); the file goes either way.
    void offerUnsaved();
    // Control+0: asks "Forget statistics?" (Return forgets, Escape keeps).
    void askToResetStatistics();
    // Help > Keys (F1): the key table in its own window, titled "Keys".
    void showKeys();
    KeysWindow* keysWindow() const { return _keysWindow; }
    // Where the pad set opened or saved last is remembered, and the folder of the last MIDI file;
    // none: nothing is.
    void settings(Settings* settings);

    // The run's takes: File > "Save take as MIDI…" and "Save all as MIDI…", and the status
    // line's take entry, which drags out as a file. Null: they do nothing.
    void takeKeeper(TakeKeeper* keeper);
    TakeActions* takeActions() const { return _takeActions; }
    // The status line's take entry, at the right of the status bar.
    TakeEntry& takeEntry() const { return *_takeEntry; }
    // The save-take command: the last take saved without a dialog (TakeKeeper::saveTake()).
    void saveTake();
    Settings* settings() const { return _settings; }

    QAction* openAction() const { return _openAction; }
    QAction* saveAction() const { return _saveAction; }
    QAction* quitAction() const { return _quitAction; }
    QAction* undoAction() const { return _undoAction; }
    QAction* redoAction() const { return _redoAction; }
    QAction* keysAction() const { return _keysAction; }
    // The MIDI menu beside File lists and switches the watcher's ports.
    MidiPortMenu* midiMenu() const { return _midiMenu; }
    void midiPorts(MidiPortWatcher* watcher);
    // The Play menu: the play styles, latch, tempo and velocity curve, and their keys.
    PlayMenu* playMenu() const { return _playMenu; }

    // One edit of the pads, kept for undo when it changed them (the pads learned are one).
    void editPads(const std::function<void()>& change);

    // ---- MIDI control ----
    // The controls: the commands they run come here (runCommand()), learning takes the keys it
    // needs first, and the MIDI menu offers their entries. Null: none.
    void controls(Controls* controls);
    Controls* controls() const { return _controls; }
    ControlsMenu* controlsMenu() const { return _controlsMenu.get(); }
    // A command that a control or a key runs. done: the MIDI side ran it already in its cycle
    // (what is left is its line and its display); value: the program of pad-set-select, the CC
    // value of tempo.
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
    // Whether the X server sends no release for a repeat (asked at start-up): held keys then need
    // no holding back of releases.
    void detectableRepeat(bool on) { _heldKeys.detectable(on); }

    // The port watcher: the output's port came or went. The status line says when there is none,
    // and the instrument is sent again to a new one.
    bool handlePortChange(MidiPortChange change) override;
    // Whether the output is on a port; said in the status line, and once on the console, while
    // it is not.
    void outputConnected(bool connected);
    static constexpr const char* NO_SYNTHESISER = "No synthesiser connected: nothing will sound";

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
    // Tab taps the tempo: it never moves the keyboard focus.
    bool focusNextPrevChild(bool next) override;
    // The close button and Quit ask first when the pad set has changed.
    void closeEvent(QCloseEvent* event) override;

private slots:
    void savePadToFile();
    void openPadDataFile();
    // The repaint timer: what the MIDI side played reaches the scene, then the scene draws if
    // anything changed.
    void tick();

private:
    void createMenus();
    // Every other window of the program that closes (a dialog, a box, the keys) gives the
    // keyboard back to this one, also where no window manager does.
    void takeKeyboardBack();
    // A key or mode change: the selector's labels follow, the settings keep it.
    void keyChanged();
    // The title's "*" and the Edit menu follow the edits.
    void showEdits();
    bool savePadSet();
    // A file's pads as one edit, the grid with them; a file that does not load is told under
    // that title and changes nothing.
    bool loadPads(const QString& fileName, const QString& problem, std::string* failure = nullptr);
    // A start folder for the file dialogs: the one used last.
    QString dialogFolder() const;
    void rememberFolder(const QString& fileName);
    // The keys that act once (pads, Return, L, Pause, Control+0, F1) act on a fresh press only.
    void releaseKey(int key, quint32 code);
    void releaseHeldBack();
    // The line for the pad under the pointer, empty for none.
    void pointerOver(QPoint position);
    // The status line's text to its label, and a wake-up for when its message goes.
    void showStatus();
    void sendPad(unsigned int pad, int status);
    // The selector is there and drawn (also while it slides out).
    bool selectorShown() const;
    void selectorKeyPress(QKeyEvent* event, bool control, bool fresh);
    // Ends a sounding audition, shown or not.
    void stopAudition();
    // The switch to the remapper, the menu item and the status line.
    void applyVoiceLeading(bool on);
    // To the remapper and the menu, without the settings or a console line.
    void applyInstrument(int program);
    void applyOutputChannel(int channel);
    int padOfRelease(int key, quint32 code) const;
    void releaseKeyboardPads();
    // ---- under a session manager ----
public:
    // File > Open... is disabled, File > Save... writes the session, the close button and File >
    // Quit... hide the window, nothing asks before a quit and no unsaved.xml is kept; the session
    // hears of every change to the pads and of the window showing or hiding, and its manager's show
    // and hide reach the window. Null: as without a manager.
    void session(Session* session);
    Session* session() const { return _session; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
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
    QLabel* _statusText;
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
    QAction* _undoAction;
    QAction* _redoAction;
    QAction* _keysAction;
    MidiPortMenu* _midiMenu;
    PlayMenu* _playMenu;
    InstrumentMenu* _instrumentMenu;
    QMenu* _channelMenu;
    QActionGroup* _channelActions;
    int _outputChannel;
    KeysWindow* _keysWindow;
    std::unique_ptr<PadSetEdits> _edits;
    // Changed besides the pads, since the last open or save.
    bool _otherChanges;
    // Quitting by signal: nothing asks any more.
    bool _quitting;
    // The output has a port; unknown (-1) until told.
    int _outputConnected;
    // Which keys are down, and the releases held back until their press may come.
    HeldKeys _heldKeys;
    // Not a child either: the repaint timer is the window's one.
    std::unique_ptr<QTimer> _releaseTimer;
    TakeEntry* _takeEntry;
    TakeActions* _takeActions;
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
    Session* _session;
};
