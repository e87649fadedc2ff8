#include "app/Window.h"

#include "app/Controls.h"
#include "app/ControlsMenu.h"
#include "app/HistoryKeeper.h"
#include "app/MidiPortMenu.h"
#include "app/PadSetFolder.h"
#include "app/Settings.h"
#include "app/file/PadSetFile.h"
#include "gfx/object/GfxFtStringObject.h"
#include "key/KeyState.h"
#include "midi/MidiEvent.h"
#include "music/scale/ModeFactory.h"
#include "pad/controller/PadController.h"
#include "pad/midi/MidiRemapper.h"
#include "select/ChordSelector.h"
#include "stat/PadStatistics.h"
#include "stat/gfx/ChordSuggestor.h"
#include "stat/gfx/PadStatBoxPlot.h"
#include "util/ResourceLocator.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSocketNotifier>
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
    , _statusLabel(nullptr)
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
    , _midiMenu(nullptr)
    , _padScanCodes {}
    , _controls(nullptr)
    , _suggestedKeyPad(-1)
{
    setWindowTitle(tr("Chord Pallomex"));
    setWindowIcon(ResourceLocator::icon("res/pads.svg", "window icon"));
    setCentralWidget(&_glWidget);
    // The window holds the focus, so that a popup taking the keyboard tells it (focusOutEvent).
    setFocusPolicy(Qt::StrongFocus);
    setFocus();

    _timer = new QTimer(this);
    connect(_timer, &QTimer::timeout, this, &Window::tick);
    _timer->start(50);
    _statusTimer->setSingleShot(true);
    connect(_statusTimer.get(), &QTimer::timeout, this, &Window::showStatus);
    updateStatus();

    createMenus();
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

    _quitAction = new QAction(tr("&Quit..."), this);
    _quitAction->setShortcut(QKeySequence::Quit);
    _quitAction->setStatusTip(tr("Quits the application"));
    connect(_quitAction, &QAction::triggered, this, &Window::close);
    fileMenu->addAction(_quitAction);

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
    connect(_voiceLeadingAction, &QAction::triggered, this, [this](bool on) { voiceLeading(on); });
    _midiMenu->addWindowAction(_voiceLeadingAction);
    menuBar()->installEventFilter(this);
}

bool Window::eventFilter(QObject* watched, QEvent* event)
{
    // Qt's menu bar takes the keyboard when a menu closes by Escape or after a lone Alt, to be
    // walked with the arrows and mnemonics; here the keys are the pads'. Alt+letter still opens a
    // menu, which then has the keyboard until it closes.
    if (watched == menuBar() && event->type() == QEvent::FocusIn) {
        QTimer::singleShot(0, this, [this] {
            if (menuBar()->hasFocus() && QApplication::activePopupWidget() == nullptr
                && isActiveWindow())
                setFocus(Qt::OtherFocusReason);
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

void Window::padController(PadController* controller)
{
    _padController = controller;
    // Each pad shows the key that plays it.
    for (int pad = 0; controller && pad < 16; ++pad)
        controller->padControllerObject().pad(pad).setKey(
            QKeySequence(keyOfPad(pad)).toString().toStdString());
    if (controller && _voiceLeading)
        controller->remapper().voiceLeading(true);
    // What the MIDI side lost is told in the status line, the first of each kind for a while.
    if (controller)
        controller->remapper().onLoss([window = QPointer<Window>(this)](const std::string& line) {
            if (window)
                window->statusMessage(line);
        });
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

void Window::statusLabel(GfxFtStringObject* label)
{
    _statusLabel = label;
    updateStatus();
}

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

void Window::showStatus()
{
    const StatusLine::Clock::time_point now = StatusLine::Clock::now();
    if (_statusLabel)
        _statusLabel->setText(_status.text(now).c_str());
    // Woken again when the message goes, to draw the line without it.
    const StatusLine::Clock::time_point ends = _status.messageEnds();
    if (ends != StatusLine::Clock::time_point::max() && ends > now) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(ends - now);
        _statusTimer->start(static_cast<int>(left.count()));
    } else {
        _statusTimer->stop();
    }
}

void Window::tellProblem(const QString& title, const QString& text)
{
    if (!isVisible()) {
        _pendingProblems.push_back({ title, text });
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    _problemBoxes.removeIf([](const QPointer<QMessageBox>& closed) { return closed.isNull(); });
    _problemBoxes.push_back(box);
    box->show();
}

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
    // Once the window is mapped, so that the boxes stand over it.
    QTimer::singleShot(0, this, [this] {
        const QList<QPair<QString, QString>> pending = _pendingProblems;
        _pendingProblems.clear();
        for (const auto& [title, text] : pending)
            tellProblem(title, text);
    });
}

void Window::tick()
{
    if (_padController) {
        _padController->drainEvents();
        if (_controls)
            _controls->frame();
        // Until the next start.
        const std::size_t lost = _padController->remapper().losses().notes();
        statusField(
            StatusLine::LOST, lost == 0 ? "" : std::to_string(lost) + " MIDI messages lost");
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

int Window::keyOfPad(int pad)
{
    return pad >= 0 && pad < 16 ? PAD_KEYS[pad] : 0;
}

int Window::padOfKey(int key)
{
    for (int pad = 0; pad < 16; ++pad)
        if (PAD_KEYS[pad] == key)
            return pad;
    return -1;
}

void Window::keyPressEvent(QKeyEvent* event)
{
    // Learning takes its keys first: F2, F3, Escape, and a command key choosing its command.
    if (_controls && _controls->keyPressed(event)) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    KeyState* keyState = KeyState::INSTANCE();
    const bool control = event->modifiers() == Qt::ControlModifier;
    const int pad = padOfKey(event->key());
    if (pad >= 0) {
        if (!event->isAutoRepeat()) {
            if (control)
                clearPad(static_cast<unsigned int>(pad));
            else {
                pressPad(static_cast<unsigned int>(pad));
                _padScanCodes[pad] = event->nativeScanCode();
            }
        }
    } else {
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
                _padController->clearAll();
            break;
        case Qt::Key_0:
            if (control)
                resetStatistics();
            break;
        case Qt::Key_P:
            toggleDepth();
            break;
        case Qt::Key_M:
            toggleSuggestMode();
            break;
        case Qt::Key_Pause:
            if (!event->isAutoRepeat())
                panic();
            break;
        case Qt::Key_L:
            if (!event->isAutoRepeat())
                voiceLeading(!_voiceLeading);
            break;
        case Qt::Key_Z:
            if (!event->isAutoRepeat())
                pressSuggested();
            break;
        case Qt::Key_PageDown:
            stepPadSet(1);
            break;
        case Qt::Key_PageUp:
            stepPadSet(-1);
            break;
        default:
            selectorKeyPress(event, control);
            break;
        }
    }
    QMainWindow::keyPressEvent(event);
}

void Window::keyReleaseEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat()) {
        const int pad = padOfRelease(event);
        if (pad >= 0)
            releasePad(static_cast<unsigned int>(pad));
        else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            stopAudition();
        else if (event->key() == Qt::Key_Z)
            releaseSuggested();
    }
    QMainWindow::keyReleaseEvent(event);
}

// The held pad that this physical key pressed, else the pad of the key code (a pad cleared with
// Control, or pressed without a key, is released by its key code).
int Window::padOfRelease(const QKeyEvent* event) const
{
    const quint32 code = event->nativeScanCode();
    for (unsigned int pad = 0; code != 0 && pad < _keyboardPads.size(); ++pad)
        if (_keyboardPads.test(pad) && _padScanCodes[pad] == code)
            return static_cast<int>(pad);
    return padOfKey(event->key());
}

void Window::pressPad(unsigned int pad)
{
    if (pad < _keyboardPads.size())
        _keyboardPads.set(pad);
    sendPad(pad, 0x90);
}

void Window::releasePad(unsigned int pad)
{
    if (pad < _keyboardPads.size()) {
        _keyboardPads.reset(pad);
        _padScanCodes[pad] = 0;
    }
    sendPad(pad, 0x80);
}

void Window::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        releaseKeyboardPads();
    QMainWindow::changeEvent(event);
}

void Window::focusOutEvent(QFocusEvent* event)
{
    releaseKeyboardPads();
    QMainWindow::focusOutEvent(event);
}

void Window::releaseKeyboardPads()
{
    for (unsigned int pad = 0; pad < _keyboardPads.size(); ++pad)
        if (_keyboardPads.test(pad))
            releasePad(pad);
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
        _padController->clearPad(pad);
}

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

void Window::voiceLeading(bool on)
{
    applyVoiceLeading(on);
    if (_settings)
        _settings->voiceLeading(on);
    std::cout << (on ? "Voice leading: on" : "Voice leading: off") << std::endl;
}

void Window::restoreVoiceLeading()
{
    if (_settings)
        applyVoiceLeading(_settings->voiceLeading());
}

void Window::applyVoiceLeading(bool on)
{
    _voiceLeading = on;
    _voiceLeadingAction->setChecked(on);
    if (_padController)
        _padController->remapper().voiceLeading(on);
    updateStatus();
}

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

void Window::toggleSuggestMode()
{
    if (!_suggestor)
        return;
    _suggestor->mode(nextSuggestMode(_suggestor->mode()));
    if (_suggestLabel)
        _suggestLabel->setText(suggestModeLabel(_suggestor->mode()));
}

bool Window::selectorShown() const
{
    return _chordSelector && _chordSelector->visible();
}

void Window::selectorKeyPress(QKeyEvent* event, bool control)
{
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
        if (control)
            handleAddChord();
        else if (!event->isAutoRepeat())
            _chordSelector->play();
        break;
    case Qt::Key_Insert:
        dumpChordColumn();
        break;
    case Qt::Key_Comma:
        _chordSelector->decOctave();
        break;
    case Qt::Key_Period:
        _chordSelector->incOctave();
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
    Chord chord = _chordSelector->padChord(column->selectedIndex());
    _padController->addChord(chord);
}

void Window::dumpChordColumn()
{
    ChordColumn* column = _chordSelector->currentColumn();
    if (!_padController || !column)
        return;
    for (unsigned int i = 0; i < ChordColumn::ROWS; ++i) {
        Chord chord = _chordSelector->padChord(i);
        _padController->addChord(chord);
    }
}

void Window::savePadToFile()
{
    if (!_padController)
        return;
    const QString name = QFileDialog::getSaveFileName(
        this, tr("Save Pad Data File"), "./", tr("XML Files (*.xml)"));
    if (name.isNull())
        return;
    const QString file = PadSetFile::withXmlSuffix(name);
    std::string failure;
    if (!PadSetFile::save(_padController->remapper(), file, &failure)) {
        tellProblem(tr("Pad set not saved"), QString::fromStdString(failure));
        return;
    }
    remember(file);
}

void Window::openPadDataFile()
{
    if (!_padController)
        return;
    const QString name = QFileDialog::getOpenFileName(
        this, tr("Open Pad Data File"), "./", tr("XML Files (*.xml)"));
    if (name.isNull())
        return;
    if (openPadSet(name))
        remember(name);
}

bool Window::openPadSet(const QString& fileName)
{
    if (!_padController)
        return false;
    std::string failure;
    if (!PadSetFile::load(_padController->remapper(), fileName, &failure)) {
        tellProblem(tr("Pad set not opened"), QString::fromStdString(failure));
        return false;
    }
    _padController->updateUI();
    _padSetFile = _padSetPlace = QFileInfo(fileName).absoluteFilePath();
    return true;
}

void Window::remember(const QString& fileName)
{
    _padSetFile = _padSetPlace = QFileInfo(fileName).absoluteFilePath();
    if (_settings)
        _settings->lastPadSet(QFileInfo(fileName).absoluteFilePath());
}

// ---- MIDI control ----

void Window::controls(Controls* controls)
{
    _controlsMenu.reset();
    _controls = controls;
    if (controls)
        _controlsMenu = std::make_unique<ControlsMenu>(*controls, *_midiMenu, this);
}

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
        if (done)
            std::cout << "All notes off" << std::endl;
        else
            panic();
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
    if (k > 11)
        k = keyState->key() - 11;
    keyState->key(k);
}

void Window::keyDown()
{
    KeyState* keyState = KeyState::INSTANCE();
    int k = keyState->key() - 1;
    if (k < 0)
        k = keyState->key() + 11;
    keyState->key(k);
}

void Window::nextMode()
{
    KeyState* keyState = KeyState::INSTANCE();
    keyState->mode(ModeFactory::nextMode(keyState->mode()->name()));
    updateStatus();
}

void Window::previousMode()
{
    KeyState* keyState = KeyState::INSTANCE();
    keyState->mode(ModeFactory::prevMode(keyState->mode()->name()));
    updateStatus();
}

void Window::stepPadSet(int by)
{
    openFromFolder(PadSetFolder::step(_padSetPlace, by));
}

void Window::selectPadSet(unsigned int index)
{
    openFromFolder(PadSetFolder::at(_padSetPlace, index));
}

void Window::openFromFolder(const QString& fileName)
{
    if (fileName.isEmpty()) {
        statusMessage("No folder of pad sets: open or save a pad set first");
        return;
    }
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
    releaseSuggested();
    _suggestedKeyPad = pad;
    pressPad(static_cast<unsigned int>(pad));
}

void Window::releaseSuggested()
{
    if (_suggestedKeyPad < 0)
        return;
    const auto pad = static_cast<unsigned int>(_suggestedKeyPad);
    _suggestedKeyPad = -1;
    releasePad(pad);
}
