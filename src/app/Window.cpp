/*
 * Ties the main window's keyboard, menus, status line and dialogs to the pad controller, the chord
 * selector and the settings, which setters hand in and which may be null. Key presses are sorted
 * from key repeats, then play pads, edit them or change key, mode and octave; a pad's notes go to
 * the MIDI side through the remapper. A timer drains what the MIDI side reports and animates the
 * scene. Pad edits run through one undo history, whose state drives the modified mark, the Undo
 * and Redo actions and the question asked before a set is replaced or the window closes.
 */
#include "app/Window.h"

#include "app/Controls.h"
#include "app/ControlsMenu.h"
#include "app/InstrumentMenu.h"
#include "app/KeysWindow.h"
#include "app/MidiPortMenu.h"
#include "app/PlayMenu.h"
#include "app/TakeActions.h"
#include "app/TakeEntry.h"
#include "app/core/HistoryKeeper.h"
#include "app/core/PadSetFolder.h"
#include "app/core/Session.h"
#include "app/core/Settings.h"
#include "app/core/TakeKeeper.h"
#include "app/file/PadSetFile.h"
#include "gfx/object/GfxFtStringObject.h"
#include "key/KeyState.h"
#include "midi/MidiEvent.h"
#include "music/scale/ModeFactory.h"
#include "pad/controller/PadController.h"
#include "pad/controller/PadSetEdits.h"
#include "pad/midi/MidiRemapper.h"
#include "select/ChordSelector.h"
#include "stat/PadStatistics.h"
#include "stat/gfx/ChordSuggestor.h"
#include "stat/gfx/PadStatBoxPlot.h"
#include "util/ResourceLocator.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHideEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>

#include <chrono>
#include <iostream>

Window::Window()
    : QMainWindow(nullptr)
    , _glWidget(nullptr)
    , _padController(nullptr)
    , _chordSelector(nullptr)
    , _boxPlot(nullptr)
    , _suggestor(nullptr)
    , _history(nullptr)
    , _suggestLabel(nullptr)
    , _statusText(nullptr)
    , _statusTimer(std::make_unique<QTimer>())
    , _voiceLeading(false)
    , _timer(nullptr)
    , _padEvents(nullptr)
    , _settings(nullptr)
    , _openAction(nullptr)
    , _saveAction(nullptr)
    , _quitAction(nullptr)
    , _panicAction(nullptr)
    , _voiceLeadingAction(nullptr)
    , _undoAction(nullptr)
    , _redoAction(nullptr)
    , _keysAction(nullptr)
    , _midiMenu(nullptr)
    , _playMenu(nullptr)
    , _instrumentMenu(nullptr)
    , _channelMenu(nullptr)
    , _channelActions(nullptr)
    , _outputChannel(0)
    , _keysWindow(nullptr)
    , _otherChanges(false)
    , _quitting(false)
    , _outputConnected(-1)
    , _releaseTimer(std::make_unique<QTimer>())
    , _takeEntry(nullptr)
    , _takeActions(nullptr)
    , _padScanCodes {}
    , _controls(nullptr)
    , _suggestedKeyPad(-1)
    , _session(nullptr)
{
    // "*" while the pad set has changed since it was opened or saved.
    setWindowTitle(tr("Chord Pallomex") + QStringLiteral("[*]"));
    setWindowIcon(ResourceLocator::icon("res/pads.svg", "window icon"));
    setCentralWidget(&_glWidget);
    // The window holds the focus, so that a popup taking the keyboard tells it (focusOutEvent).
    setFocusPolicy(Qt::StrongFocus);
    setFocus();

    _timer = new QTimer(this);
    connect(_timer, &QTimer::timeout, this, &Window::tick);
    // Twenty ticks a second. Where the remapper gives no event descriptor to wait on, this timer
    // alone sees to the regular draining.
    _timer->start(50);
    _statusTimer->setSingleShot(true);
    connect(_statusTimer.get(), &QTimer::timeout, this, &Window::showStatus);
    // In the window's own type under the scene, so that it reads at any window size; cut at the
    // right rather than widen a narrow window (the whole line is its tooltip).
    _statusText = new QLabel(this);
    _statusText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    statusBar()->addWidget(_statusText, 1);
    // The take entry apart, at the right: it drags out as a file.
    _takeEntry = new TakeEntry(this);
    statusBar()->addPermanentWidget(_takeEntry);
    statusBar()->setSizeGripEnabled(false);
    // Not before this point: showStatus() writes to both the label and the take entry, so both
    // must exist.
    updateStatus();

    _releaseTimer->setSingleShot(true);
    connect(_releaseTimer.get(), &QTimer::timeout, this, &Window::releaseHeldBack);
    // The pointer over a pad says what the pad holds and what its number means.
    connect(&_glWidget, &GLWidget::pointerMoved, this, &Window::pointerOver);
    connect(
        &_glWidget, &GLWidget::pointerLeft, this, [this] { statusField(StatusLine::POINTER, ""); });

    createMenus();
    // On the whole application, so that eventFilter() also hears of dialogs and boxes being
    // hidden, which are windows of their own.
    qApp->installEventFilter(this);
}

// The scene view member goes first and leaves its parent, then the base deletes the timer and menu.
Window::~Window() = default;

void Window::createMenus()
{
    QMenu* fileMenu = menuBar()->addMenu(tr("&File"));

    _openAction = new QAction(tr("&Open..."), this);
    _openAction->setShortcut(QKeySequence::Open);
    _openAction->setStatusTip(tr("Open an existing file"));
    connect(_openAction, &QAction::triggered, this, &Window::openPadDataFile);
    fileMenu->addAction(_openAction);

    _saveAction = new QAction(tr("&Save..."), this);
    _saveAction->setShortcut(QKeySequence::Save);
    _saveAction->setStatusTip(tr("Save data to file"));
    connect(_saveAction, &QAction::triggered, this, &Window::savePadToFile);
    fileMenu->addAction(_saveAction);

    fileMenu->addSeparator();
    _takeActions = new TakeActions(*this);
    fileMenu->addAction(_takeActions->saveTakeAction());
    fileMenu->addAction(_takeActions->saveAllAction());

    fileMenu->addSeparator();

    _quitAction = new QAction(tr("&Quit..."), this);
    _quitAction->setShortcut(QKeySequence::Quit);
    _quitAction->setStatusTip(tr("Quits the application"));
    // session() swaps this connection for one that hides the window.
    connect(_quitAction, &QAction::triggered, this, &Window::close);
    fileMenu->addAction(_quitAction);

    QMenu* editMenu = menuBar()->addMenu(tr("&Edit"));
    _undoAction = new QAction(tr("&Undo"), this);
    _undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    _undoAction->setStatusTip(tr("Undo the last pad edit"));
    // The history is looked up at each trigger and not captured, since padController() replaces
    // it.
    connect(_undoAction, &QAction::triggered, this, [this] {
        if (_edits)
            _edits->undo();
    });
    editMenu->addAction(_undoAction);
    _redoAction = new QAction(tr("&Redo"), this);
    _redoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    _redoAction->setStatusTip(tr("Redo the pad edit undone last"));
    connect(_redoAction, &QAction::triggered, this, [this] {
        if (_edits)
            _edits->redo();
    });
    editMenu->addAction(_redoAction);

    _midiMenu = new MidiPortMenu(this);
    menuBar()->addMenu(_midiMenu);
    // Owned by the window: the MIDI menu puts it back whenever it is rebuilt. Pause is its key in
    // keyPressEvent (auto-repeat ignored), not a shortcut.
    _panicAction = new QAction(tr("All notes off"), this);
    _panicAction->setStatusTip(tr("Turn off every note, also those others hold"));
    connect(_panicAction, &QAction::triggered, this, &Window::panic);
    _midiMenu->addWindowAction(_panicAction);
    // Checked while on; L is its key in keyPressEvent (auto-repeat ignored).
    _voiceLeadingAction = new QAction(tr("Voice leading"), this);
    _voiceLeadingAction->setCheckable(true);
    _voiceLeadingAction->setStatusTip(tr("Voice each chord close to the chord before"));
    // triggered() comes with the user's choice and not with setChecked(), so applyVoiceLeading()
    // can set the check mark without being called back from here.
    connect(_voiceLeadingAction, &QAction::triggered, this, [this](bool on) { voiceLeading(on); });
    _midiMenu->addWindowAction(_voiceLeadingAction);

    _instrumentMenu = new InstrumentMenu(this);
    _instrumentMenu->onPick([this](int program) { instrument(program); });
    _midiMenu->addWindowAction(_instrumentMenu->menuAction());
    _channelMenu = new QMenu(tr("Output channel"), this);
    _channelMenu->setStatusTip(tr("The MIDI channel the pads and auditions play on"));
    _channelActions = new QActionGroup(this);
    for (int channel = 0; channel < 16; ++channel) {
        QAction* action = _channelMenu->addAction(tr("Channel %1").arg(channel + 1));
        action->setCheckable(true);
        action->setChecked(channel == _outputChannel);
        // The group is exclusive: checking one channel unchecks the one before. The actions go in
        // by channel number, so applyOutputChannel() finds channel 9, shown as "Channel 10", at
        // index 9.
        _channelActions->addAction(action);
        connect(action, &QAction::triggered, this, [this, channel] { outputChannel(channel); });
    }
    _midiMenu->addWindowAction(_channelMenu->menuAction());
    _playMenu = new PlayMenu(*this);
    menuBar()->addMenu(_playMenu);

    QMenu* helpMenu = menuBar()->addMenu(tr("&Help"));
    _keysAction = new QAction(tr("&Keys"), this);
    // F1 acts once, in keyPressEvent: a held F1 opens no second window.
    _keysAction->setShortcut(QKeySequence(Qt::Key_F1));
    _keysAction->setShortcutContext(Qt::WidgetShortcut);
    _keysAction->setStatusTip(tr("What each key does"));
    connect(_keysAction, &QAction::triggered, this, &Window::showKeys);
    helpMenu->addAction(_keysAction);
    menuBar()->installEventFilter(this);
    // No controller has come yet, so this starts Undo and Redo off disabled.
    showEdits();
}

// Only watches: what it does about a hide or a focus change is queued for later, and every event
// goes on to the base class, whose answer is returned.
bool Window::eventFilter(QObject* watched, QEvent* event)
{
    // Another window of the program closed (a dialog, a box, the keys): the keyboard comes back
    // here, once the toolkit has settled who is active.
    if (event->type() == QEvent::Hide && watched != this && watched->isWidgetType()) {
        // The filter sees objects that are no widgets too, hence isWidgetType() before this cast.
        // Child widgets fail isWindow(), and menus and tooltips are left out because they come and
        // go without ending a dialog.
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->windowType() != Qt::Popup
            && widget->windowType() != Qt::ToolTip && isVisible())
            QTimer::singleShot(0, this, &Window::takeKeyboardBack);
    }
    // Qt's menu bar takes the keyboard when a menu closes by Escape or after a lone Alt, to be
    // walked with the arrows and mnemonics; here the keys are the pads'. Alt+letter still opens a
    // menu, which then has the keyboard until it closes.
    if (watched == menuBar() && event->type() == QEvent::FocusIn) {
        // The conditions are tested when the queued call runs, not when the focus arrives: by then
        // a menu opened with Alt+letter is the active popup and keeps the keyboard.
        QTimer::singleShot(0, this, [this] {
            if (menuBar()->hasFocus() && QApplication::activePopupWidget() == nullptr
                && isActiveWindow())
                setFocus(Qt::OtherFocusReason);
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

void Window::takeKeyboardBack()
{
    // With two dialogs open, closing one must not take the keyboard from the other, so a modal
    // box, a popup or another visible active window of the program ends this here.
    if (!isVisible() || _quitting || QApplication::activeModalWidget() != nullptr
        || QApplication::activePopupWidget() != nullptr)
        return;
    // Where no window manager hands the focus on, it falls to the root window: this asks the X
    // server for it (or the window manager, where there is one).
    if (QWidget* active = QApplication::activeWindow();
        active && active != this && active->isVisible())
        return;
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

// Can be called again, or with null: the edit history, the key names on the pads and the event
// notifier are all set up anew for the controller given. Edits recorded for the former controller
// are dropped with its history.
void Window::padController(PadController* controller)
{
    _padController = controller;
    _edits = controller ? std::make_unique<PadSetEdits>(*controller) : nullptr;
    if (_edits)
        _edits->onChange([this] { showEdits(); });
    showEdits();
    // Each pad shows the key that plays it.
    for (int pad = 0; controller && pad < 16; ++pad)
        controller->padControllerObject().pad(pad).setKey(
            QKeySequence(keyOfPad(pad)).toString().toStdString());
    // Voice leading may have been switched on before this controller came, when
    // applyVoiceLeading() had no remapper to tell.
    if (controller && _voiceLeading)
        controller->remapper().voiceLeading(true);
    // What the MIDI side lost is told in the status line, the first of each kind for a while.
    if (controller)
        controller->remapper().onLoss([window = QPointer<Window>(this)](const std::string& line) {
            if (window)
                window->statusMessage(line);
        });
    // The old notifier watches the former remapper's descriptor, so it goes first. With a negative
    // descriptor no new one is made, and the draining is left to tick().
    delete _padEvents;
    _padEvents = nullptr;
    if (!controller || controller->remapper().eventFd() < 0)
        return;
    _padEvents = new QSocketNotifier(controller->remapper().eventFd(), QSocketNotifier::Read, this);
    connect(_padEvents, &QSocketNotifier::activated, this, [this] {
        if (_padController)
            _padController->drainEvents();
    });
}

QString Window::statusText() const
{
    // The whole line, the take entry shown apart included.
    return QString::fromStdString(_status.text());
}

// Works out the fields that follow from state held elsewhere. Nothing here watches that state, so
// whoever changes the play mode, the key, the source mode or voice leading calls this afterwards.
// It redraws each time, unlike statusField().
void Window::updateStatus()
{
    _status.field(StatusLine::PLAY, KeyState::INSTANCE()->playMode() ? "Play" : "Edit");
    _status.field(StatusLine::VOICE_LEADING, _voiceLeading ? "Voice leading" : "");
    const std::optional<ScaleModeName> borrowed
        = _chordSelector ? _chordSelector->borrowedMode() : std::nullopt;
    _status.field(StatusLine::BORROWING,
        borrowed ? "Borrowing from " + ModeFactory::INSTANCE()->getScaleMode(*borrowed)->label()
                 : "");
    showStatus();
}

// Redraws only when the status line answers true, so callers that come often, such as tick() and
// pointerOver(), need not compare texts themselves.
void Window::statusField(StatusLine::Field field, const std::string& text)
{
    if (_status.field(field, text))
        showStatus();
}

void Window::statusMessage(const std::string& text)
{
    _status.message(text);
    showStatus();
}

// Draws the line without the take, which goes to its own label. One reading of the clock serves
// both the text and the timer, so a message cannot run out between the two.
void Window::showStatus()
{
    const StatusLine::Clock::time_point now = StatusLine::Clock::now();
    _statusText->setText(QString::fromStdString(_status.text(now, StatusLine::TAKE)));
    _statusText->setToolTip(_statusText->text());
    _takeEntry->entry(QString::fromStdString(_status.field(StatusLine::TAKE)));
    // Woken again when the message goes, to draw the line without it.
    const StatusLine::Clock::time_point ends = _status.messageEnds();
    // The largest time point stands for no end to wait for. The wait is rounded up, as 0.4 ms cut
    // to 0 would wake the timer before the message ends; should it still wake early, it draws the
    // line and waits again.
    if (ends != StatusLine::Clock::time_point::max() && ends > now) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(ends - now);
        _statusTimer->start(static_cast<int>(left.count()));
    } else {
        _statusTimer->stop();
    }
}

// Tells of a failure without holding up the caller: the box is not modal and runs no event loop of
// its own. While the window is hidden the problem is queued, and showEvent() tells it later.
void Window::tellProblem(const QString& title, const QString& text)
{
    if (!isVisible()) {
        _pendingProblems.push_back({ title, text });
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    // Each box deletes itself on closing, which leaves a null pointer in the list; those are
    // dropped whenever a new box is added.
    _problemBoxes.removeIf([](const QPointer<QMessageBox>& closed) { return closed.isNull(); });
    _problemBoxes.push_back(box);
    box->show();
}

// Skips boxes closed since the last problem, whose null pointers may still be in the list.
QList<QMessageBox*> Window::problemBoxes() const
{
    QList<QMessageBox*> open;
    for (const QPointer<QMessageBox>& box : _problemBoxes)
        if (box)
            open.push_back(box);
    return open;
}

void Window::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The program's own show, not the window system's (a window restored from an icon).
    if (_session && !event->spontaneous())
        _session->windowShown(true);
    // Once the window is mapped, so that the boxes stand over it.
    QTimer::singleShot(0, this, [this] {
        // Taken out of the member before the loop: if the window has been hidden again meanwhile,
        // tellProblem() appends to that same list, which must not change while it is walked.
        const QList<QPair<QString, QString>> pending = _pendingProblems;
        _pendingProblems.clear();
        for (const auto& [title, text] : pending)
            tellProblem(title, text);
    });
}

void Window::tick()
{
    if (_padController) {
        // Drained before the rest, so that the controls' frame, the loss count and the play menu
        // work with what the MIDI side has reported by now.
        _padController->drainEvents();
        if (_controls)
            _controls->frame();
        // Until the next start.
        const std::size_t lost = _padController->remapper().losses().notes();
        statusField(
            StatusLine::LOST, lost == 0 ? "" : std::to_string(lost) + " MIDI messages lost");
        // What the MIDI side changed by itself (a control, MIDI clock) shows too.
        _playMenu->update();
    }
    _glWidget.animate();
}

void Window::midiPorts(MidiPortWatcher* watcher)
{
    _midiMenu->midiPorts(watcher);
}

namespace {

// Pad 0 at the lower left, one keyboard row per row of pads.
const int PAD_KEYS[16] = {
    Qt::Key_C,
    Qt::Key_V,
    Qt::Key_B,
    Qt::Key_N,
    Qt::Key_D,
    Qt::Key_F,
    Qt::Key_G,
    Qt::Key_H,
    Qt::Key_E,
    Qt::Key_R,
    Qt::Key_T,
    Qt::Key_Y,
    Qt::Key_3,
    Qt::Key_4,
    Qt::Key_5,
    Qt::Key_6,
};

} // namespace

// Gives 0 for a pad outside 0 to 15, a code that no pad's key has. Pad 5 gives F.
int Window::keyOfPad(int pad)
{
    return pad >= 0 && pad < 16 ? PAD_KEYS[pad] : 0;
}

// The inverse of keyOfPad(): no key is in the table twice, so F gives pad 5 again. Any other key
// gives -1, which callers read as no pad.
int Window::padOfKey(int key)
{
    for (int pad = 0; pad < 16; ++pad)
        if (PAD_KEYS[pad] == key)
            return pad;
    return -1;
}

// The order decides who gets a key: learning, then the pads, then the play styles, then the
// window's own commands, and the chord selector last. On every way out the event is also handed to
// the base class.
void Window::keyPressEvent(QKeyEvent* event)
{
    // Learning takes its keys first: F2, F3, Escape, and a command key choosing its command.
    if (_controls && _controls->keyPressed(event)) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    KeyState* keyState = KeyState::INSTANCE();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool control = modifiers == Qt::ControlModifier;
    // Held-back releases that were no repeat come first.
    std::vector<HeldKeys::Release> due;
    // True for a real press only, not for a repeat. The call to press() stands first in the
    // condition so that _heldKeys hears of repeats as well; with the operands swapped, a repeat
    // marked by Qt would never reach it.
    const bool fresh = _heldKeys.press(event->nativeScanCode(), event->timestamp(), due)
        && !event->isAutoRepeat();
    // These must be played before the new press is. A pad struck twice quickly would otherwise get
    // its first release after its second press and fall silent under a held key.
    for (const HeldKeys::Release& release : due)
        releaseKey(release.key, release.code);
    const int pad = padOfKey(event->key());
    // S, K, Tab, 7, 8, 9, 0: the play styles' keys.
    if (pad < 0 && _playMenu->keyPressed(*event, !fresh)) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    if (pad >= 0) {
        // Control alone empties the pad; Alt, Control or Meta with anything else never plays one
        // (they belong to the menus and the desktop). Shift, Caps Lock and the keypad still play.
        const bool command = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // Control+C empties pad 0. With Control+Shift+C `control` is false and `command` is true,
        // so neither branch runs. A key repeat does nothing either, and the held pad sounds on.
        if (fresh && control) {
            clearPad(static_cast<unsigned int>(pad));
        } else if (fresh && !command) {
            pressPad(static_cast<unsigned int>(pad));
            // Kept until releasePad() sets it back to 0, for padOfRelease() to find the pad by the
            // physical key.
            _padScanCodes[pad] = event->nativeScanCode();
        }
    } else {
        // Cases that do not test `fresh` act on key repeat too: holding Plus walks on through the
        // keys, and holding Page Down through the pad sets. The others act once per press.
        switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            keyUp();
            break;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            keyDown();
            break;
        case Qt::Key_BracketLeft:
            previousMode();
            break;
        case Qt::Key_BracketRight:
            nextMode();
            break;
        case Qt::Key_Space:
            setPlayMode(!keyState->playMode());
            break;
        case Qt::Key_Delete:
            if (_padController)
                editPads([this] { _padController->clearAll(); });
            break;
        case Qt::Key_0:
            // The play menu is offered 0 before this switch, so this is reached only when it has
            // not taken the key.
            if (control && fresh)
                askToResetStatistics();
            break;
        case Qt::Key_P:
            toggleDepth();
            break;
        case Qt::Key_M:
            toggleSuggestMode();
            break;
        case Qt::Key_Pause:
            if (fresh)
                panic();
            break;
        case Qt::Key_L:
            if (fresh)
                voiceLeading(!_voiceLeading);
            break;
        case Qt::Key_Z:
            // Control + Z is undo.
            if (fresh && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
                pressSuggested();
            break;
        case Qt::Key_PageDown:
            stepPadSet(1);
            break;
        case Qt::Key_PageUp:
            stepPadSet(-1);
            break;
        case Qt::Key_F1:
            if (fresh)
                showKeys();
            break;
        default:
            selectorKeyPress(event, control, fresh);
            break;
        }
    }
    QMainWindow::keyPressEvent(event);
}

// A release that may be half of a key repeat is held back by _heldKeys. If no press follows to
// prove it a repeat, releaseHeldBack() acts on it once it is due; one known to be real is acted on
// here at once.
void Window::keyReleaseEvent(QKeyEvent* event)
{
    std::vector<HeldKeys::Release> due;
    // Unlike in keyPressEvent(), auto-repeat is tested first: a release that Qt marks as a repeat
    // is not even shown to _heldKeys, and the note of the held key goes on.
    const bool act = !event->isAutoRepeat()
        && _heldKeys.release(
            event->key(), event->nativeScanCode(), event->timestamp(), HeldKeys::Clock::now(), due);
    for (const HeldKeys::Release& release : due)
        releaseKey(release.key, release.code);
    if (act)
        releaseKey(event->key(), event->nativeScanCode());
    const HeldKeys::Clock::time_point next = _heldKeys.nextDue();
    // A running timer already waits for a release held back earlier, and releaseHeldBack() sets it
    // again for the next one, so it is not restarted here. The largest time point means that none
    // is held back.
    if (next != HeldKeys::Clock::time_point::max() && !_releaseTimer->isActive())
        _releaseTimer->start(static_cast<int>(
            std::chrono::ceil<std::chrono::milliseconds>(next - HeldKeys::Clock::now()).count()));
    QMainWindow::keyReleaseEvent(event);
}

void Window::releaseHeldBack()
{
    for (const HeldKeys::Release& release : _heldKeys.due(HeldKeys::Clock::now()))
        releaseKey(release.key, release.code);
    const HeldKeys::Clock::time_point next = _heldKeys.nextDue();
    // At least 1 ms: the next release may have fallen due since due() was asked, which makes the
    // difference zero or negative, and a timer takes no negative wait.
    if (next != HeldKeys::Clock::time_point::max())
        _releaseTimer->start(std::max(1,
            static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(next - HeldKeys::Clock::now())
                    .count())));
}

// What letting go of a key ends: a pad, the chord auditioned with Return, or the suggested pad
// played with Z. Direct and held-back releases both come through here, so they act alike.
void Window::releaseKey(int key, quint32 code)
{
    const int pad = padOfRelease(key, code);
    if (pad >= 0)
        releasePad(static_cast<unsigned int>(pad));
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        stopAudition();
    else if (key == Qt::Key_Z)
        releaseSuggested();
}

// The held pad that this physical key pressed, else the pad of the key code (a pad cleared with
// Control, or pressed without a key, is released by its key code).
int Window::padOfRelease(int key, quint32 code) const
{
    // Pressing 3 plays pad 12. If Shift goes down before 3 is let go, the release can carry
    // another key code, but the scan code still leads to pad 12. Code 0 is skipped because it
    // marks pads pressed without a key of their own, such as the suggested one, and would match
    // them.
    for (unsigned int pad = 0; code != 0 && pad < _keyboardPads.size(); ++pad)
        if (_keyboardPads.test(pad) && _padScanCodes[pad] == code)
            return static_cast<int>(pad);
    return padOfKey(key);
}

// The pad is marked as held, so that releaseKeyboardPads() can end it if the keyboard goes
// elsewhere. 0x90 is MIDI's note-on status; sendPad() takes any other value as a release.
void Window::pressPad(unsigned int pad)
{
    if (pad < _keyboardPads.size())
        _keyboardPads.set(pad);
    sendPad(pad, 0x90);
}

// The release is sent whether or not the pad was marked as held: letting go of a key that emptied
// its pad with Control ends here too.
void Window::releasePad(unsigned int pad)
{
    if (pad < _keyboardPads.size()) {
        _keyboardPads.reset(pad);
        _padScanCodes[pad] = 0;
    }
    sendPad(pad, 0x80);
}

// Once another window is active, the release of a key held now goes there, and the pad would sound
// on without end.
void Window::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        releaseKeyboardPads();
    QMainWindow::changeEvent(event);
}

// A menu can take the keyboard while the window stays active, which changeEvent() would not
// notice.
void Window::focusOutEvent(QFocusEvent* event)
{
    releaseKeyboardPads();
    QMainWindow::focusOutEvent(event);
}

// Refusing to move the focus keeps it on the window, and Tab then arrives in keyPressEvent() like
// any other key, where the play menu can use it.
bool Window::focusNextPrevChild(bool)
{
    return false;
}

void Window::releaseKeyboardPads()
{
    // No release comes for a key that is down now: its next press is a fresh one.
    _heldKeys.clear();
    _releaseTimer->stop();
    for (unsigned int pad = 0; pad < _keyboardPads.size(); ++pad)
        if (_keyboardPads.test(pad))
            releasePad(pad);
    // Only the mark is cleared: the suggested pad was pressed through pressPad(), so the loop
    // above has released it, and releaseSuggested() would send a second release.
    _suggestedKeyPad = -1;
    // A held Return's release will not come either.
    stopAudition();
}

// Into the remapper's ring, for the MIDI side to play in its next cycle.
void Window::sendPad(unsigned int pad, int status)
{
    if (_padController)
        _padController->remapper().pushPad(pad, status == 0x90, 100);
}

void Window::clearPad(unsigned int pad)
{
    if (_padController)
        editPads([this, pad] { _padController->clearPad(pad); });
}

// The chord selector shows while editing and the box plot while playing; either may be missing.
// KeyState is set before updateStatus(), which reads the mode from it.
void Window::setPlayMode(bool play)
{
    if (_chordSelector) {
        if (play)
            _chordSelector->hide();
        else
            _chordSelector->show();
    }
    if (_boxPlot) {
        if (play)
            _boxPlot->show();
        else
            _boxPlot->hide();
    }
    KeyState::INSTANCE()->playMode(play);
    updateStatus();
}

void Window::panic()
{
    if (_padController)
        _padController->remapper().panic();
    std::cout << "All notes off" << std::endl;
}

// The user's switch: applies the choice, stores it and tells the console. The applying is a method
// of its own so that restoreSettings() can use it without writing back what it has just read; the
// instrument and the output channel are split the same way.
void Window::voiceLeading(bool on)
{
    applyVoiceLeading(on);
    if (_settings)
        _settings->voiceLeading(on);
    std::cout << (on ? "Voice leading: on" : "Voice leading: off") << std::endl;
}

// Puts the stored choices into effect. A value out of range is passed over and leaves things as
// they are. A selector or suggestor not handed in yet is skipped, so they have to be set before
// this is called.
void Window::restoreSettings()
{
    if (!_settings)
        return;
    applyVoiceLeading(_settings->voiceLeading());
    KeyState* keyState = KeyState::INSTANCE();
    const int key = _settings->key();
    if (key >= 0 && key < 12 && key != keyState->key())
        keyState->key(key);
    // Any mode the factory cycles through; an unknown one leaves the mode as it is.
    const ScaleModeName start = keyState->mode()->name();
    ScaleModeName mode = start;
    // Goes round the factory's cycle once at most. The stored number is compared with each mode
    // and not cast to one, so a number that matches nothing cannot become a mode.
    do {
        if (static_cast<int>(mode) == _settings->mode()) {
            if (mode != start)
                keyState->mode(mode);
            break;
        }
        mode = ModeFactory::nextMode(mode);
    } while (mode != start);
    if (_chordSelector) {
        // The bounds 1 and 7 end the loops for a stored octave out of range: with 9 the first loop
        // stops at 7, and with 0 the second stops at 1.
        const int octave = _settings->octave();
        while (static_cast<int>(_chordSelector->octave()) < octave && _chordSelector->octave() < 7)
            _chordSelector->incOctave();
        while (static_cast<int>(_chordSelector->octave()) > octave && _chordSelector->octave() > 1)
            _chordSelector->decOctave();
        _chordSelector->relabel();
    }
    if (_suggestor) {
        // The count of three ends the walk even if the stored number belongs to no mode; without
        // it the cycle would go round for ever.
        for (int i = 0; i < 3 && static_cast<int>(_suggestor->mode()) != _settings->suggestMode();
             ++i)
            _suggestor->mode(nextSuggestMode(_suggestor->mode()));
        if (_suggestLabel)
            _suggestLabel->setText(suggestModeLabel(_suggestor->mode()));
    }
    // The channel comes before the instrument, so that the program change goes out on the channel
    // just restored.
    const int channel = _settings->outputChannel();
    if (channel >= 0 && channel < 16)
        applyOutputChannel(channel);
    const int program = _settings->program();
    if (program >= 0 && program < InstrumentMenu::PROGRAMS)
        applyInstrument(program);
    // The tempo and the velocity curve.
    _playMenu->restore();
}

// To be called after KeyState has taken a new key or mode: brings the status line and the
// selector's chord names up to date and stores both values for the next start.
void Window::keyChanged()
{
    // Borrowing shows only while the selector's source differs from the mode.
    updateStatus();
    KeyState* keyState = KeyState::INSTANCE();
    if (_chordSelector)
        _chordSelector->relabel();
    if (_settings) {
        _settings->key(keyState->key());
        _settings->mode(static_cast<int>(keyState->mode()->name()));
    }
}

void Window::instrument(int program)
{
    applyInstrument(program);
    if (_settings)
        _settings->program(program);
    // Counted from 1 for the reader: program 0 is printed as 1.
    std::cout << "Instrument: " << program + 1 << " " << InstrumentMenu::programName(program)
              << std::endl;
}

// The instrument menu is where the current program is kept. outputChannel() and handlePortChange()
// ask it there, and take a negative number as nothing to send.
void Window::applyInstrument(int program)
{
    _instrumentMenu->program(program);
    if (_padController)
        _padController->remapper().program(program);
}

// The channel may have been chosen before the selector came; passing it on here keeps auditions on
// the same channel as the pads.
void Window::chordSelector(ChordSelector* selector)
{
    _chordSelector = selector;
    if (selector)
        selector->outputChannel(static_cast<unsigned int>(_outputChannel));
}

// MIDI keeps a program for each channel. Going from channel 1 to 2 without sending it again would
// play the pads with whatever instrument channel 2 had.
void Window::outputChannel(int channel)
{
    applyOutputChannel(channel);
    if (_settings)
        _settings->outputChannel(channel);
    // The instrument goes to the new channel too.
    if (_instrumentMenu->program() >= 0 && _padController)
        _padController->remapper().program(_instrumentMenu->program());
    std::cout << "Output channel: " << channel + 1 << std::endl;
}

void Window::applyOutputChannel(int channel)
{
    _outputChannel = channel;
    // The channel is used as the index itself, so it must lie between 0 and 15. restoreSettings()
    // checks that for a stored one, and the menu offers no other.
    _channelActions->actions().at(channel)->setChecked(true);
    if (_padController)
        _padController->remapper().outputChannel(static_cast<unsigned int>(channel));
    if (_chordSelector)
        _chordSelector->outputChannel(static_cast<unsigned int>(channel));
}

bool Window::handlePortChange(MidiPortChange change)
{
    // A new synthesiser hears the instrument picked; queued, nothing to wait for.
    if (change == MidiPortChange::OUTPUT_CHANGED && _padController
        && _instrumentMenu->program() >= 0)
        _padController->remapper().program(_instrumentMenu->program());
    return true;
}

void Window::outputConnected(bool connected)
{
    // The member starts at -1, which is neither state, so the first call gets past this test even
    // when it says false. Later calls with the same state stop here, and the console gets one line
    // for each loss of the output.
    if (_outputConnected == static_cast<int>(connected))
        return;
    _outputConnected = connected;
    statusField(StatusLine::OUTPUT, connected ? "" : NO_SYNTHESISER);
    if (!connected)
        std::cout << NO_SYNTHESISER << std::endl;
}

void Window::applyVoiceLeading(bool on)
{
    _voiceLeading = on;
    _voiceLeadingAction->setChecked(on);
    if (_padController)
        _padController->remapper().voiceLeading(on);
    updateStatus();
}

void Window::askToResetStatistics()
{
    // With no box plot, no counting remapper and no history there is nothing to forget, so nothing
    // is asked.
    if (!_boxPlot && !(_padController && _padController->remapper().counting()) && !_history)
        return;
    QMessageBox box(QMessageBox::Question, tr("Forget statistics?"),
        tr("Forget what the box plot counted and what the Learned suggestions learned, also in "
           "the history file?"),
        QMessageBox::NoButton, this);
    QPushButton* forget = box.addButton(tr("&Forget"), QMessageBox::AcceptRole);
    QPushButton* keep = box.addButton(tr("&Keep"), QMessageBox::RejectRole);
    box.setDefaultButton(forget);
    box.setEscapeButton(keep);
    box.exec();
    // exec() runs an event loop, in which the program may be told to quit while the box is open;
    // the answer then no longer counts. Escape counts as Keep.
    if (_quitting || box.clickedButton() != forget)
        return;
    resetStatistics();
    std::cout << "Statistics forgotten" << std::endl;
}

// The counting is done in one of two places, and only that one is reset; the history is separate
// from both and is cleared either way.
void Window::resetStatistics()
{
    // Where the MIDI side counts, the MIDI side forgets.
    if (_padController && _padController->remapper().counting())
        _padController->remapper().resetCounts();
    else if (_boxPlot)
        _boxPlot->statistics().reset();
    if (_history)
        _history->forget();
}

void Window::toggleDepth()
{
    if (_boxPlot && _boxPlot->visible())
        _boxPlot->enableDepth(!_boxPlot->isDepthEnabled());
}

// Steps to the next mode, shows its name and stores its number, which restoreSettings() searches
// for.
void Window::toggleSuggestMode()
{
    if (!_suggestor)
        return;
    _suggestor->mode(nextSuggestMode(_suggestor->mode()));
    if (_suggestLabel)
        _suggestLabel->setText(suggestModeLabel(_suggestor->mode()));
    if (_settings)
        _settings->suggestMode(static_cast<int>(_suggestor->mode()));
}

bool Window::selectorShown() const
{
    return _chordSelector && _chordSelector->visible();
}

void Window::selectorKeyPress(QKeyEvent* event, bool control, bool fresh)
{
    // Past this test the selector is known to exist. handleAddChord() and dumpChordColumn() rely
    // on that and use it without a test of their own.
    if (!selectorShown())
        return;
    switch (event->key()) {
    case Qt::Key_Up:
        _chordSelector->prev();
        break;
    case Qt::Key_Down:
        _chordSelector->next();
        break;
    case Qt::Key_Left:
        _chordSelector->prevColumn();
        break;
    case Qt::Key_Right:
        _chordSelector->nextColumn();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Control+Return puts the chord on a pad, again on each key repeat. Return alone sounds it
        // once, and releaseKey() stops it when the key is let go.
        if (control)
            handleAddChord();
        else if (fresh)
            _chordSelector->play();
        break;
    case Qt::Key_Insert:
        dumpChordColumn();
        break;
    case Qt::Key_Comma:
        _chordSelector->decOctave();
        // Read back from the selector and not worked out here, so that the settings hold the
        // octave it really has after the step.
        if (_settings)
            _settings->octave(static_cast<int>(_chordSelector->octave()));
        break;
    case Qt::Key_Period:
        _chordSelector->incOctave();
        if (_settings)
            _settings->octave(static_cast<int>(_chordSelector->octave()));
        break;
    // Both act on auto-repeat, as the arrows do.
    case Qt::Key_O:
        // Control+O opens a pad set.
        if (event->modifiers() & Qt::ControlModifier)
            break;
        if (event->modifiers() & Qt::ShiftModifier)
            _chordSelector->prevSourceMode();
        else
            _chordSelector->nextSourceMode();
        updateStatus();
        break;
    case Qt::Key_U:
        if (event->modifiers() & Qt::ShiftModifier)
            _chordSelector->prevVoicing();
        else
            _chordSelector->nextVoicing();
        break;
    default:
        break;
    }
}

void Window::stopAudition()
{
    if (_chordSelector)
        _chordSelector->stop();
}

// As the selector hands chords to pads: a borrowed one keeps its mode.
void Window::handleAddChord()
{
    ChordColumn* column = _chordSelector->currentColumn();
    if (!_padController || !column)
        return;
    // The chord as the selector offers it, borrowed from its source mode or not.
    Chord chord = _chordSelector->padChord(column->selectedIndex());
    editPads([this, &chord] { _padController->addChord(chord); });
}

void Window::dumpChordColumn()
{
    // Without a controller or a current column there is nothing to take or nowhere to put it.
    // Otherwise each row goes over in order, whichever one is selected.
    ChordColumn* column = _chordSelector->currentColumn();
    if (!_padController || !column)
        return;
    // The whole column is one edit.
    editPads([this] {
        for (unsigned int i = 0; i < ChordColumn::ROWS; ++i) {
            Chord chord = _chordSelector->padChord(i);
            _padController->addChord(chord);
        }
    });
}

// Changes to the pads go through here, so that they can be undone and count as unsaved. The change
// has to be finished when this returns: callers pass references to their own locals, and
// loadPads() reads its result right afterwards.
void Window::editPads(const std::function<void()>& change)
{
    if (_edits)
        _edits->edit(change);
    else
        change();
}

// Two kinds of change count: those the history knows, and those told by padSetChanged(), which
// Undo does not take back. The second kind stays until a save or the opening of a set.
bool Window::padSetModified() const
{
    return _otherChanges || (_edits && _edits->changed());
}

void Window::padSetChanged()
{
    _otherChanges = true;
    showEdits();
}

// Brings the title's mark, the session and the Undo and Redo actions into line with the history.
// It has to run after anything that alters what padSetModified() answers.
void Window::showEdits()
{
    setWindowModified(padSetModified());
    if (_session && padSetModified())
        _session->changed();
    if (_undoAction) {
        _undoAction->setEnabled(_edits && _edits->canUndo());
        _redoAction->setEnabled(_edits && _edits->canRedo());
    }
}

// The stored folder may be gone by now, as with a drive taken out; the dialog then starts in the
// working directory.
QString Window::dialogFolder() const
{
    const QString folder = _settings ? _settings->folder() : QString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::currentPath();
}

void Window::rememberFolder(const QString& fileName)
{
    if (_settings)
        _settings->folder(QFileInfo(fileName).absolutePath());
}

void Window::savePadToFile()
{
    // The result matters to askToSave() only; savePadSet() has told of a failure itself.
    savePadSet();
}

// True only if the pads were really written, since askToSave() lets them be replaced or the window
// closed on that answer. A cancelled dialog and a failed write therefore both give false. Under a
// session manager no file is asked for: the session does the saving.
bool Window::savePadSet()
{
    if (!_padController)
        return false;
    if (_session) {
        std::string failure;
        if (_session->save(failure))
            return true;
        tellProblem(tr("Session not saved"), QString::fromStdString(failure));
        return false;
    }
    const QString name = QFileDialog::getSaveFileName(
        this, tr("Save Pad Data File"), dialogFolder(), tr("XML Files (*.xml)"));
    // The dialog runs an event loop in which quitWithoutQuestions() may have come. That method
    // sees to unsaved pads itself, so a name chosen here is dropped.
    if (name.isNull() || _quitting)
        return false;
    const QString file = PadSetFile::withXmlSuffix(name);
    // Done before the write, so that the next dialog opens in this folder even if saving fails.
    // From here on `file` is used, as its name may differ from the one typed.
    rememberFolder(file);
    std::string failure;
    if (!PadSetFile::save(_padController->remapper(), file, &failure)) {
        tellProblem(tr("Pad set not saved"), QString::fromStdString(failure));
        return false;
    }
    remember(file);
    // Cleared before saved(), so that a showEdits() called from the history would find both halves
    // of padSetModified() settled.
    _otherChanges = false;
    if (_edits)
        _edits->saved();
    return true;
}

void Window::openPadDataFile()
{
    if (!_padController || !askToSave())
        return;
    const QString name = QFileDialog::getOpenFileName(
        this, tr("Open Pad Data File"), dialogFolder(), tr("XML Files (*.xml)"));
    if (name.isNull() || _quitting)
        return;
    rememberFolder(name);
    // Stored only once the set has loaded, so that a file that cannot be read does not take the
    // place of the last good one in the settings.
    if (openPadSet(name))
        remember(name);
}

// Loads a file as one edit, so that Undo brings the former pads back. A failure is shown under the
// title `problem`, and its text also goes to `said` where that is given. The caller must have
// checked that there is a controller.
bool Window::loadPads(const QString& fileName, const QString& problem, std::string* said)
{
    std::string failure;
    bool loaded = false;
    editPads([&] {
        loaded = PadSetFile::load(_padController->remapper(), fileName, &failure);
        if (loaded)
            _padController->updateUI();
    });
    if (!loaded)
        tellProblem(problem, QString::fromStdString(failure));
    if (said)
        *said = failure;
    return loaded;
}

// Makes a file the current set: unlike after a bare loadPads(), the pads then count as saved.
// Nothing is asked about unsaved changes here; openPadDataFile() and openFromFolder() do that
// beforehand.
bool Window::openPadSet(const QString& fileName, std::string* failure)
{
    if (!_padController || !loadPads(fileName, tr("Pad set not opened"), failure))
        return false;
    _playMenu->padSetLoaded();
    // The place is where stepping through the folder goes on from. It equals the open file here,
    // but openFromFolder() moves it alone when a file does not load.
    _padSetFile = _padSetPlace = QFileInfo(fileName).absoluteFilePath();
    _otherChanges = false;
    if (_edits)
        _edits->saved();
    return true;
}

// True if the caller may go on and replace the pads or close: nothing was unsaved, the user chose
// Discard, or the save worked. False after Cancel or Escape, and after a save that failed or was
// cancelled in its own dialog.
bool Window::askToSave()
{
    // A session manager keeps the pads: it asks for the saves, and a quit asks nothing.
    if (_quitting || _session || !padSetModified())
        return true;
    QMessageBox box(QMessageBox::Question, tr("Save changes?"),
        tr("The pads have changed since they were last opened or saved."), QMessageBox::NoButton,
        this);
    QPushButton* save = box.addButton(QMessageBox::Save);
    QPushButton* discard = box.addButton(QMessageBox::Discard);
    discard->setText(tr("&Discard"));
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    // The quit came while the box was open; nothing may hold it up now, whatever button was
    // pressed.
    if (_quitting)
        return true;
    if (box.clickedButton() == discard)
        return true;
    if (box.clickedButton() == save)
        return savePadSet();
    return false;
}

void Window::closeEvent(QCloseEvent* event)
{
    // The session manager quits the program; the close button only hides the window.
    if (_session && !_quitting) {
        event->ignore();
        hide();
        return;
    }
    if (askToSave())
        event->accept();
    else
        event->ignore();
}

// One fixed place for both quitWithoutQuestions() and offerUnsaved(), so that the next start finds
// what the last one left.
QString Window::unsavedFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/pallomex/unsaved.xml");
}

void Window::quitWithoutQuestions()
{
    // Set before all else: dialogs still open look at it when their loops end, closeEvent() no
    // longer just hides the window, and askToSave() answers true without a box.
    _quitting = true;
    if (_padController && !_session && padSetModified()) {
        const QString file = unsavedFile();
        // The folder may not exist yet the first time pads are kept.
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (PadSetFile::save(_padController->remapper(), file))
            std::cout << "The unsaved pads were kept in " << file.toStdString() << std::endl;
    }
    // The open dialogs end with the event loops (QCoreApplication::quit()).
    close();
}

// Offers the pads that quitWithoutQuestions() kept. Nothing is asked without a controller to load
// them into, without such a file, or under a session manager.
void Window::offerUnsaved()
{
    const QString file = unsavedFile();
    if (!_padController || _session || !QFileInfo::exists(file))
        return;
    QMessageBox box(QMessageBox::Question, tr("Restore unsaved pads?"),
        tr("The program ended last time with pads that were not saved. Restore them?"),
        QMessageBox::NoButton, this);
    QPushButton* restore = box.addButton(tr("&Restore"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(tr("&Discard"), QMessageBox::RejectRole);
    box.setDefaultButton(restore);
    box.setEscapeButton(discard);
    box.exec();
    // An edit like any other: the set opened before stays the one saved, and Undo goes back.
    if (!_quitting && box.clickedButton() == restore)
        loadPads(file, tr("Unsaved pads not restored"));
    QFile::remove(file);
}

void Window::showKeys()
{
    // Made on first use and then kept, so that asking again brings the same window to the front.
    if (!_keysWindow)
        _keysWindow = new KeysWindow(this);
    _keysWindow->show();
    _keysWindow->raise();
    _keysWindow->activateWindow();
}

void Window::pointerOver(QPoint position)
{
    std::string line;
    // The footprints are in the scene window's pixels, OpenGL's way up.
    const qreal ratio = _glWidget.devicePixelRatioF();
    // The widget counts from the top in logical pixels, the scene from the bottom in device
    // pixels. With a height of 600 and a ratio of 2, a pointer at y = 10 gives (600 - 1 - 10) * 2
    // = 1178.
    const int pad = _padController
        ? _padController->padControllerObject().padAt(static_cast<int>(position.x() * ratio),
            static_cast<int>((_glWidget.height() - 1 - position.y()) * ratio))
        : -1;
    if (pad >= 0) {
        const Chord& chord
            = _padController->remapper().padData(static_cast<unsigned int>(pad)).chord();
        const PadTextObject& shown = _padController->padControllerObject().pad(pad);
        line = "Pad " + std::to_string(pad) + ", key "
            + QKeySequence(keyOfPad(pad)).toString().toStdString() + ": ";
        if (chord.empty())
            line += "empty";
        else
            line += shown.labelText.text() + " (" + shown.nameText.text() + "), octave "
                + std::to_string(chord.octave()) + " (the number at the upper left)";
    }
    // Off the pads the line is still empty, which clears the field.
    statusField(StatusLine::POINTER, line);
}

// Only hands the settings over; restoreSettings() puts them into effect.
void Window::settings(Settings* settings)
{
    _settings = settings;
    _takeActions->settings(settings);
}

void Window::takeKeeper(TakeKeeper* keeper)
{
    _takeActions->keeper(keeper);
}

void Window::saveTake()
{
    if (TakeKeeper* keeper = _takeActions->keeper())
        keeper->saveTake();
}

void Window::remember(const QString& fileName)
{
    // Made absolute, so that the path still holds if the program is next started from another
    // working directory.
    _padSetFile = _padSetPlace = QFileInfo(fileName).absoluteFilePath();
    if (_settings)
        _settings->lastPadSet(QFileInfo(fileName).absoluteFilePath());
}

// ---- MIDI control ----

void Window::controls(Controls* controls)
{
    // The old menu was built on the former controls, so it goes before they are replaced. With
    // null no menu is made.
    _controlsMenu.reset();
    _controls = controls;
    if (controls)
        _controlsMenu = std::make_unique<ControlsMenu>(*controls, *_midiMenu, this);
}

// Runs a command through the same methods as the keys and menus, so that both ways act alike.
// `value` counts only for PAD_SET_SELECT, as the index of the set, and `done` only for PANIC.
void Window::runCommand(ControlCommand command, unsigned int value, bool done)
{
    switch (command) {
    case ControlCommand::KEY_UP:
        keyUp();
        break;
    case ControlCommand::KEY_DOWN:
        keyDown();
        break;
    case ControlCommand::MODE_NEXT:
        nextMode();
        break;
    case ControlCommand::MODE_PREVIOUS:
        previousMode();
        break;
    case ControlCommand::EDIT_PLAY:
        setPlayMode(!KeyState::INSTANCE()->playMode());
        break;
    case ControlCommand::SUGGEST_MODE_NEXT:
        toggleSuggestMode();
        break;
    case ControlCommand::VOICE_LEADING:
        voiceLeading(!_voiceLeading);
        break;
    case ControlCommand::PANIC:
        // `done` means that the notes are off already: it is only told then, and not sent a second
        // time.
        if (done)
            std::cout << "All notes off" << std::endl;
        else
            panic();
        break;
    case ControlCommand::STYLE_NEXT:
    case ControlCommand::STYLE_PREVIOUS:
    case ControlCommand::LATCH:
    case ControlCommand::TAP_TEMPO:
    case ControlCommand::TEMPO:
        // Run by the MIDI side in the control's cycle (they are its own): what plays now, to the
        // menu, the status line and the console.
        if (_playMenu)
            _playMenu->update();
        break;
    case ControlCommand::SAVE_TAKE:
        saveTake();
        break;
    case ControlCommand::PAD_SET_NEXT:
        stepPadSet(1);
        break;
    case ControlCommand::PAD_SET_PREVIOUS:
        stepPadSet(-1);
        break;
    case ControlCommand::PAD_SET_SELECT:
        selectPadSet(value);
        break;
    case ControlCommand::LEARN:
        if (_controls)
            _controls->startLearning();
        break;
    default:
        // Kept in the controls file, but nothing in this program runs it.
        statusMessage(std::string(controlCommandInfo(command).name) + ": not in this program");
        break;
    }
}

void Window::keyUp()
{
    KeyState* keyState = KeyState::INSTANCE();
    int k = keyState->key() + 1;
    // Keys run from 0 to 11 and go round: from 11 the next would be 12, so it becomes 11 - 11 = 0.
    if (k > 11)
        k = keyState->key() - 11;
    keyState->key(k);
    keyChanged();
}

void Window::keyDown()
{
    KeyState* keyState = KeyState::INSTANCE();
    int k = keyState->key() - 1;
    // The other way round: from 0 the next would be -1, so it becomes 0 + 11 = 11.
    if (k < 0)
        k = keyState->key() + 11;
    keyState->key(k);
    keyChanged();
}

void Window::nextMode()
{
    KeyState* keyState = KeyState::INSTANCE();
    keyState->mode(ModeFactory::nextMode(keyState->mode()->name()));
    keyChanged();
}

void Window::previousMode()
{
    KeyState* keyState = KeyState::INSTANCE();
    keyState->mode(ModeFactory::prevMode(keyState->mode()->name()));
    keyChanged();
}

void Window::stepPadSet(int by)
{
    // Counted from the place and not from the open file, so that two steps over a file that does
    // not load reach the one behind it.
    openFromFolder(PadSetFolder::step(_padSetPlace, by));
}

void Window::selectPadSet(unsigned int index)
{
    openFromFolder(PadSetFolder::at(_padSetPlace, index));
}

void Window::openFromFolder(const QString& fileName)
{
    // An empty name is taken to mean that the folder gave no file. This is tested before
    // askToSave(), so that nobody is asked to save for a step that goes nowhere.
    if (fileName.isEmpty()) {
        statusMessage("No folder of pad sets: open or save a pad set first");
        return;
    }
    // Unsaved pads are asked about first, as File > Open asks.
    if (!askToSave())
        return;
    // A file that does not load is stepped past next time.
    _padSetPlace = fileName;
    if (!openPadSet(fileName))
        return;
    remember(fileName);
    std::cout << "Pad set: " << fileName.toStdString() << std::endl;
    statusMessage("Pad set: " + QFileInfo(fileName).fileName().toStdString());
}

void Window::pressSuggested()
{
    if (!_padController || !_controls)
        return;
    // What the MIDI side played so far, the latest hit included.
    _padController->drainEvents();
    const int pad = _controls->suggestedChord().choose();
    if (pad < 0) {
        statusMessage("No suggestion yet");
        return;
    }
    // Only one suggested pad is remembered, so one still down is released before its number is
    // overwritten; nothing would end it afterwards.
    releaseSuggested();
    // The pad itself is kept, as another may be suggested by the time Z is let go.
    _suggestedKeyPad = pad;
    pressPad(static_cast<unsigned int>(pad));
}

void Window::releaseSuggested()
{
    // Nothing to do if Z pressed no pad, or if releaseKeyboardPads() has let it go already.
    if (_suggestedKeyPad < 0)
        return;
    const auto pad = static_cast<unsigned int>(_suggestedKeyPad);
    _suggestedKeyPad = -1;
    releasePad(pad);
}

// ---- under a session manager ----

void Window::session(Session* session)
{
    // Null only clears the pointer. The changes to the menu and to quitting below are made for a
    // session and stay once made.
    _session = session;
    if (!session)
        return;
    _openAction->setEnabled(false);
    _openAction->setStatusTip(tr("The session manager opens the session's pad set"));
    _saveAction->setStatusTip(tr("Save the session's pad set and state"));
    // File > Quit hides the window as its close button does: the session manager quits the
    // program (SIGTERM).
    disconnect(_quitAction, &QAction::triggered, this, &Window::close);
    connect(_quitAction, &QAction::triggered, this, &Window::hide);
    _quitAction->setStatusTip(tr("Hide the window; the session manager quits the program"));
    // Hiding the last window is no reason to end.
    QApplication::setQuitOnLastWindowClosed(false);
    // Under a session savePadSet() leaves the marks alone, so they are cleared here. showEdits()
    // follows because _otherChanges tells nobody when it changes.
    session->onSaved([this] {
        _otherChanges = false;
        if (_edits)
            _edits->saved();
        showEdits();
    });
    // Showing or hiding here leads to showEvent() or hideEvent(), which report the new state back
    // to the session.
    session->onShowGui([this](bool visible) {
        if (!visible) {
            hide();
            return;
        }
        show();
        raise();
        activateWindow();
    });
}

void Window::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    // Only a hide by the program itself is reported: not one by the window system, such as
    // minimising, and not the one that comes with quitting.
    if (_session && !event->spontaneous() && !_quitting)
        _session->windowShown(false);
}
