#include "app/Window.h"

#include "app/MidiPortMenu.h"

#include "AppTestSupport.h"
#include "TestKeyState.h"
#include "key/KeyState.h"
#include "key/gfx/KeyStateLabel.h"
#include "midi/MidiEngine.h"
#include "music/Chord.h"
#include "pad/controller/PadController.h"
#include "pad/midi/MidiRemapper.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cmath>
#include <functional>
#include <thread>
#include <vector>

using apptest::RecordingPadListener;

namespace {

void sendKey(Window& window, bool press, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    QKeyEvent event(
        press ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers, QString(), autoRepeat);
    QCoreApplication::sendEvent(&window, &event);
}

Chord triad()
{
    Chord chord;
    chord.addScaleValue(1);
    chord.addScaleValue(3);
    chord.addScaleValue(5);
    chord.label() = "I";
    return chord;
}

// A real window driving a real pad controller on an engine that opens no port.
class WindowWithPads : public ::testing::Test {
protected:
    WindowWithPads()
        : _padController(_engine)
    {
    }

    void SetUp() override
    {
        resetKeyState();
        _padController.remapper().addPadEventListener(&_listener);
        _window.glWidget().addGfxObject(&_padController.padControllerObject());
        _window.padController(&_padController);
        fillAllPads();
    }

    void TearDown() override { resetKeyState(); }

    void fillAllPads()
    {
        for (unsigned int pad = 0; pad < 16; ++pad) {
            Chord chord = triad();
            _padController.remapper().setPadChord(pad, chord);
        }
    }

    // Bit i set: pad i has no chord.
    unsigned int emptyPads()
    {
        unsigned int mask = 0;
        for (unsigned int pad = 0; pad < 16; ++pad)
            if (_padController.remapper().padData(pad).chord().empty())
                mask |= 1u << pad;
        return mask;
    }

    // The listener outlives the remapper, which may still tell it of releases as it goes.
    RecordingPadListener _listener;
    MidiEngine _engine;
    PadController _padController;
    Window _window;
};

} // namespace

TEST(WindowShell, TitleIconAndFiveEmptyComponentPointers)
{
    Window window;
    // "Chord Pallomex", with "*" while the pad set has changed.
    EXPECT_EQ(window.windowTitle(), QString("Chord Pallomex[*]"));
    EXPECT_FALSE(window.isWindowModified());
    const QIcon icon = window.windowIcon();
    ASSERT_FALSE(icon.isNull()) << "res/pads.svg did not load (Qt's SVG image plugin?)";
    const QImage image = icon.pixmap(64, 64).toImage();
    ASSERT_FALSE(image.isNull());
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) > 0;
    EXPECT_GT(opaque, 64 * 64 / 4) << "the icon draws almost nothing";

    EXPECT_EQ(window.centralWidget(), &window.glWidget());
    EXPECT_EQ(window.padController(), nullptr);
    EXPECT_EQ(window.chordSelector(), nullptr);
    EXPECT_EQ(window.boxPlot(), nullptr);
    EXPECT_EQ(window.suggestor(), nullptr);
    EXPECT_EQ(window.suggestLabel(), nullptr);
}

TEST(WindowShell, FileMenuHoldsOpenSaveSeparatorQuit)
{
    Window window;
    const QList<QAction*> menus = window.menuBar()->actions();
    // File, Edit (undo, redo), the MIDI port menu, Help.
    ASSERT_EQ(menus.size(), 4);
    EXPECT_EQ(menus[0]->text(), QString("&File"));
    EXPECT_EQ(menus[1]->text(), QString("&Edit"));
    EXPECT_EQ(menus[2]->text(), QString("MIDI"));
    EXPECT_TRUE(menus[2]->shortcut().isEmpty());
    EXPECT_EQ(menus[3]->text(), QString("&Help"));
    ASSERT_NE(menus[0]->menu(), nullptr);
    const QList<QAction*> entries = menus[0]->menu()->actions();
    ASSERT_EQ(entries.size(), 4);

    struct Entry {
        const char* text;
        QKeySequence::StandardKey key;
        const char* portable;
        const char* tip;
    };
    const Entry expected[] = {
        { "&Open...", QKeySequence::Open, "Ctrl+O", "Open an existing file" },
        { "&Save...", QKeySequence::Save, "Ctrl+S", "Save data to file" },
        { nullptr, QKeySequence::UnknownKey, "", "" },
        { "&Quit...", QKeySequence::Quit, "Ctrl+Q", "Quits the application" },
    };
    for (int i = 0; i < 4; ++i) {
        const Entry& e = expected[i];
        if (!e.text) {
            EXPECT_TRUE(entries[i]->isSeparator()) << "entry " << i;
            continue;
        }
        EXPECT_FALSE(entries[i]->isSeparator()) << e.text;
        EXPECT_EQ(entries[i]->text(), QString(e.text));
        EXPECT_EQ(entries[i]->shortcut(), QKeySequence(e.key)) << e.text;
        EXPECT_EQ(entries[i]->shortcut().toString(QKeySequence::PortableText), QString(e.portable))
            << e.text;
        EXPECT_EQ(entries[i]->statusTip(), QString(e.tip)) << e.text;
        EXPECT_EQ(entries[i]->parent(), &window) << e.text;
    }
    EXPECT_EQ(entries[0], window.openAction());
    EXPECT_EQ(entries[1], window.saveAction());
    EXPECT_EQ(entries[3], window.quitAction());
}

TEST(WindowShell, TimerTicksTheSceneViewEvery50Ms)
{
    Window window;
    const QList<QTimer*> timers
        = window.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers[0]->interval(), 50);
    EXPECT_TRUE(timers[0]->isActive());
    ASSERT_TRUE(apptest::showExposed(window));
    const unsigned long ticks = window.glWidget().tickCount();
    EXPECT_TRUE(
        apptest::waitUntil([&] { return window.glWidget().tickCount() >= ticks + 3; }, 5000));
}

TEST(WindowShell, QuitEndsTheEventLoopWithItsExitCode)
{
    Window window;
    ASSERT_TRUE(apptest::showExposed(window));
    QTimer::singleShot(0, window.quitAction(), &QAction::trigger);
    // A guard, should Quit fail to end the loop.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(window.isVisible());
}

TEST(WindowShell, AllNullWindowIgnoresEveryKeyAndMenuEntry)
{
    resetKeyState();
    Window window;
    ASSERT_TRUE(apptest::showExposed(window));
    window.resize(400, 300);

    bool dialogOpened = false;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            dialogOpened = true;
            modal->close();
        }
    });
    guard.start(200);
    window.openAction()->trigger();
    window.saveAction()->trigger();
    EXPECT_FALSE(dialogOpened) << "a file dialog opened without a pad controller";

    const int keys[] = { Qt::Key_C, Qt::Key_6, Qt::Key_Delete, Qt::Key_Space, Qt::Key_Plus,
        Qt::Key_Minus, Qt::Key_BracketLeft, Qt::Key_BracketRight, Qt::Key_Return, Qt::Key_Up,
        Qt::Key_0, Qt::Key_M, Qt::Key_P, Qt::Key_Insert, Qt::Key_A };
    const Qt::KeyboardModifiers modifiers[] = { Qt::NoModifier, Qt::ControlModifier };
    for (int key : keys)
        for (Qt::KeyboardModifiers m : modifiers)
            for (bool repeat : { false, true }) {
                sendKey(window, true, key, m, repeat);
                sendKey(window, false, key, m, repeat);
            }
    window.pressPad(0);
    window.releasePad(0);
    window.clearPad(0);
    window.setPlayMode(true);
    EXPECT_TRUE(KeyState::INSTANCE()->playMode());
    window.close();
    EXPECT_FALSE(window.isVisible());
    resetKeyState();
}

// Every row of the keyboard table: one key event on the real window against what the remapper's
// pad listeners and the key state receive. All pads hold a chord before each row.
TEST_F(WindowWithPads, KeyTable)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const bool press = true;
    const bool release = false;
    const unsigned int ALL = 0xffff;
    struct Row {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        bool press;
        int startKey;
        ScaleModeName startMode;
        bool startPlay;
        int pad; // the pad event expected, -1 for none
        bool noteOn;
        unsigned int emptied;
        int endKey;
        ScaleModeName endMode;
        bool endPlay;
    };
    const Row rows[] = {
        // Pad keys, four-by-four from the lower left.
        { "C", Qt::Key_C, none, false, press, 0, MAJOR, false, 0, true, 0, 0, MAJOR, false },
        { "V", Qt::Key_V, none, false, press, 0, MAJOR, false, 1, true, 0, 0, MAJOR, false },
        { "B", Qt::Key_B, none, false, press, 0, MAJOR, false, 2, true, 0, 0, MAJOR, false },
        { "N", Qt::Key_N, none, false, press, 0, MAJOR, false, 3, true, 0, 0, MAJOR, false },
        { "D", Qt::Key_D, none, false, press, 0, MAJOR, false, 4, true, 0, 0, MAJOR, false },
        { "F", Qt::Key_F, none, false, press, 0, MAJOR, false, 5, true, 0, 0, MAJOR, false },
        { "G", Qt::Key_G, none, false, press, 0, MAJOR, false, 6, true, 0, 0, MAJOR, false },
        { "H", Qt::Key_H, none, false, press, 0, MAJOR, false, 7, true, 0, 0, MAJOR, false },
        { "E", Qt::Key_E, none, false, press, 0, MAJOR, false, 8, true, 0, 0, MAJOR, false },
        { "R", Qt::Key_R, none, false, press, 0, MAJOR, false, 9, true, 0, 0, MAJOR, false },
        { "T", Qt::Key_T, none, false, press, 0, MAJOR, false, 10, true, 0, 0, MAJOR, false },
        { "Y", Qt::Key_Y, none, false, press, 0, MAJOR, false, 11, true, 0, 0, MAJOR, false },
        { "3", Qt::Key_3, none, false, press, 0, MAJOR, false, 12, true, 0, 0, MAJOR, false },
        { "4", Qt::Key_4, none, false, press, 0, MAJOR, false, 13, true, 0, 0, MAJOR, false },
        { "5", Qt::Key_5, none, false, press, 0, MAJOR, false, 14, true, 0, 0, MAJOR, false },
        { "6", Qt::Key_6, none, false, press, 0, MAJOR, false, 15, true, 0, 0, MAJOR, false },
        { "Shift+C plays", Qt::Key_C, shift, false, press, 0, MAJOR, false, 0, true, 0, 0, MAJOR,
            false },
        { "C repeated", Qt::Key_C, none, true, press, 0, MAJOR, false, -1, true, 0, 0, MAJOR,
            false },
        { "C release", Qt::Key_C, none, false, release, 0, MAJOR, false, 0, false, 0, 0, MAJOR,
            false },
        { "Ctrl+C release", Qt::Key_C, ctrl, false, release, 0, MAJOR, false, 0, false, 0, 0, MAJOR,
            false },
        { "6 release", Qt::Key_6, none, false, release, 0, MAJOR, false, 15, false, 0, 0, MAJOR,
            false },
        { "C repeated release", Qt::Key_C, none, true, release, 0, MAJOR, false, -1, false, 0, 0,
            MAJOR, false },
        // Control alone clears; Alt, Control or Meta with anything else plays no pad.
        { "Ctrl+C clears", Qt::Key_C, ctrl, false, press, 0, MAJOR, false, -1, true, 1u << 0, 0,
            MAJOR, false },
        { "Ctrl+Y clears", Qt::Key_Y, ctrl, false, press, 0, MAJOR, false, -1, true, 1u << 11, 0,
            MAJOR, false },
        { "Ctrl+C repeated", Qt::Key_C, ctrl, true, press, 0, MAJOR, false, -1, true, 0, 0, MAJOR,
            false },
        { "Ctrl+Shift+C", Qt::Key_C, ctrl | shift, false, press, 0, MAJOR, false, -1, true, 0, 0,
            MAJOR, false },
        { "Ctrl+Alt+C", Qt::Key_C, ctrl | Qt::AltModifier, false, press, 0, MAJOR, false, -1, true,
            0, 0, MAJOR, false },
        { "Ctrl+Meta+V", Qt::Key_V, ctrl | Qt::MetaModifier, false, press, 0, MAJOR, false, -1,
            true, 0, 0, MAJOR, false },
        { "Alt+F", Qt::Key_F, Qt::AltModifier, false, press, 0, MAJOR, false, -1, true, 0, 0, MAJOR,
            false },
        { "Meta+D", Qt::Key_D, Qt::MetaModifier, false, press, 0, MAJOR, false, -1, true, 0, 0,
            MAJOR, false },
        { "Ctrl+keypad 3", Qt::Key_3, ctrl | Qt::KeypadModifier, false, press, 0, MAJOR, false, -1,
            true, 0, 0, MAJOR, false },
        { "keypad 3 plays", Qt::Key_3, Qt::KeypadModifier, false, press, 0, MAJOR, false, 12, true,
            0, 0, MAJOR, false },
        // Key up and down, wrapping, acting on auto-repeat too.
        { "Plus", Qt::Key_Plus, shift, false, press, 3, MAJOR, false, -1, true, 0, 4, MAJOR,
            false },
        { "Plus at 11", Qt::Key_Plus, shift, false, press, 11, MAJOR, false, -1, true, 0, 0, MAJOR,
            false },
        { "Equal at 11", Qt::Key_Equal, none, false, press, 11, MAJOR, false, -1, true, 0, 0, MAJOR,
            false },
        { "Equal repeated", Qt::Key_Equal, none, true, press, 5, MAJOR, false, -1, true, 0, 6,
            MAJOR, false },
        { "Minus", Qt::Key_Minus, none, false, press, 4, MAJOR, false, -1, true, 0, 3, MAJOR,
            false },
        { "Minus at 0", Qt::Key_Minus, none, false, press, 0, MAJOR, false, -1, true, 0, 11, MAJOR,
            false },
        { "Underscore at 0", Qt::Key_Underscore, shift, false, press, 0, MAJOR, false, -1, true, 0,
            11, MAJOR, false },
        { "Minus repeated", Qt::Key_Minus, none, true, press, 7, MAJOR, false, -1, true, 0, 6,
            MAJOR, false },
        { "Plus release", Qt::Key_Plus, none, false, release, 3, MAJOR, false, -1, true, 0, 3,
            MAJOR, false },
        // Scale mode cycle, both ways.
        { "] from major", Qt::Key_BracketRight, none, false, press, 0, MAJOR, false, -1, true, 0, 0,
            MINOR, false },
        { "] from minor(H)", Qt::Key_BracketRight, none, false, press, 0, MINOR_H, false, -1, true,
            0, 0, LYDIAN, false },
        { "] from lydian", Qt::Key_BracketRight, none, true, press, 0, LYDIAN, false, -1, true, 0,
            0, DORIAN, false },
        { "] from locrian", Qt::Key_BracketRight, none, false, press, 0, LOCRIAN, false, -1, true,
            0, 0, MINOR_M, false },
        { "] from minor(M)", Qt::Key_BracketRight, none, false, press, 0, MINOR_M, false, -1, true,
            0, 0, MAJOR, false },
        { "[ from major", Qt::Key_BracketLeft, none, false, press, 0, MAJOR, false, -1, true, 0, 0,
            MINOR_M, false },
        { "[ from dorian", Qt::Key_BracketLeft, none, false, press, 0, DORIAN, false, -1, true, 0,
            0, LYDIAN, false },
        { "[ from minor", Qt::Key_BracketLeft, none, true, press, 0, MINOR, false, -1, true, 0, 0,
            MAJOR, false },
        // Edit and play mode.
        { "Space to play", Qt::Key_Space, none, false, press, 0, MAJOR, false, -1, true, 0, 0,
            MAJOR, true },
        { "Space to edit", Qt::Key_Space, none, false, press, 0, MAJOR, true, -1, true, 0, 0, MAJOR,
            false },
        { "Space repeated", Qt::Key_Space, none, true, press, 0, MAJOR, false, -1, true, 0, 0,
            MAJOR, true },
        { "Space release", Qt::Key_Space, none, false, release, 0, MAJOR, true, -1, true, 0, 0,
            MAJOR, true },
        // Clearing every pad.
        { "Delete", Qt::Key_Delete, none, false, press, 0, MAJOR, false, -1, true, ALL, 0, MAJOR,
            false },
        { "Delete repeated", Qt::Key_Delete, none, true, press, 0, MAJOR, false, -1, true, ALL, 0,
            MAJOR, false },
        // Keys of no row here.
        { "A", Qt::Key_A, none, false, press, 2, MINOR, false, -1, true, 0, 2, MINOR, false },
        { "Ctrl+A", Qt::Key_A, ctrl, false, press, 2, MINOR, false, -1, true, 0, 2, MINOR, false },
        { "7", Qt::Key_7, none, false, press, 2, MINOR, false, -1, true, 0, 2, MINOR, false },
        { "Return", Qt::Key_Return, none, false, press, 2, MINOR, false, -1, true, 0, 2, MINOR,
            false },
        { "Up", Qt::Key_Up, none, false, press, 2, MINOR, false, -1, true, 0, 2, MINOR, false },
        { "Ctrl+0", Qt::Key_0, ctrl, false, press, 2, MINOR, false, -1, true, 0, 2, MINOR, false },
        { "A release", Qt::Key_A, none, false, release, 2, MINOR, false, -1, true, 0, 2, MINOR,
            false },
    };
    KeyState* keyState = KeyState::INSTANCE();
    for (const Row& r : rows) {
        fillAllPads();
        keyState->key(r.startKey);
        keyState->mode(r.startMode);
        keyState->playMode(r.startPlay);
        _listener.records().clear();

        sendKey(_window, r.press, r.key, r.modifiers, r.autoRepeat);

        std::vector<RecordingPadListener::Record>& seen = _listener.records();
        EXPECT_EQ(seen.size(), r.pad < 0 ? 0u : 1u) << r.name;
        if (r.pad >= 0 && seen.size() == 1) {
            EXPECT_EQ(seen[0].pad, static_cast<unsigned int>(r.pad)) << r.name;
            EXPECT_EQ(seen[0].noteOn, r.noteOn) << r.name;
            EXPECT_EQ(seen[0].velocity, 100) << r.name;
        }
        EXPECT_EQ(emptyPads(), r.emptied) << r.name;
        EXPECT_EQ(keyState->key(), r.endKey) << r.name;
        EXPECT_EQ(keyState->mode()->name(), r.endMode) << r.name;
        EXPECT_EQ(keyState->playMode(), r.endPlay) << r.name;
    }
}

TEST_F(WindowWithPads, ClearedPadStillReleasesAndSetPlayModeWritesTheKeyState)
{
    sendKey(_window, true, Qt::Key_C, Qt::ControlModifier, false);
    sendKey(_window, false, Qt::Key_C, Qt::ControlModifier, false);
    ASSERT_EQ(_listener.records().size(), 1u);
    EXPECT_FALSE(_listener.records()[0].noteOn);
    EXPECT_TRUE(_padController.remapper().padData(0).chord().empty());

    _window.setPlayMode(true);
    EXPECT_TRUE(KeyState::INSTANCE()->playMode());
    _window.setPlayMode(false);
    EXPECT_FALSE(KeyState::INSTANCE()->playMode());
}

// A key hit reaches the screen: pad 0 turns red on the next frame and fades back to exactly its
// idle colour within about ten frames of the release.
TEST_F(WindowWithPads, KeyHitLightsPadZeroAndReleaseFadesItBack)
{
    _window.resize(_window.sizeHint());
    ASSERT_TRUE(apptest::showExposed(_window));
    GLWidget& view = _window.glWidget();
    const QPoint pad0 = apptest::scenePixel(view.width(), view.height(), -33.5f, -37.5f, 3.0f);
    const QPoint pad1 = apptest::scenePixel(view.width(), view.height(), -8.5f, -37.5f, 3.0f);

    const QImage before = view.grabFramebuffer();
    const QColor idle = before.pixelColor(pad0);
    ASSERT_TRUE(apptest::isGrey(idle, 100, 255))
        << idle.red() << "," << idle.green() << "," << idle.blue();

    sendKey(_window, true, Qt::Key_C, Qt::NoModifier, false);
    const QImage lit = view.grabFramebuffer();
    const QColor hit = lit.pixelColor(pad0);
    EXPECT_TRUE(apptest::isRed(hit))
        << "pad 0 after the hit: " << hit.red() << "," << hit.green() << "," << hit.blue();
    EXPECT_EQ(lit.pixelColor(pad1), before.pixelColor(pad1)) << "pad 1 must stay idle";

    sendKey(_window, false, Qt::Key_C, Qt::NoModifier, false);
    int frames = 0;
    QColor faded = hit;
    while (faded != idle && frames < 30) {
        faded = view.grabFramebuffer().pixelColor(pad0);
        ++frames;
    }
    EXPECT_EQ(faded, idle) << "after " << frames << " frames";
    EXPECT_LE(frames, 12);
    EXPECT_GE(frames, 5) << "the fade counts frames: 0.1 of strength per frame";
}

namespace {

// Frames drawn between consecutive ticks of the window's timer: the frame count is read at every
// tick, after the scene view's own tick, for as long as the recorder lives.
class TickRecorder {
public:
    explicit TickRecorder(Window& window)
        : _view(window.glWidget())
    {
        QTimer* timer = window.findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        _connection = QObject::connect(timer, &QTimer::timeout, [this] {
            if (_ticks++ > 0)
                _counts.push_back(_view.frameCount() - _last);
            _last = _view.frameCount();
        });
    }
    ~TickRecorder() { QObject::disconnect(_connection); }

    // The frames of each of the next ticks intervals (fewer if the timer stalls).
    std::vector<unsigned long> next(unsigned int ticks)
    {
        const std::size_t from = _counts.size();
        apptest::waitUntil(
            [&] { return _counts.size() >= from + ticks; }, 2000 + 200 * static_cast<int>(ticks));
        return std::vector<unsigned long>(_counts.begin() + from, _counts.end());
    }

    // Bounded: until three intervals in a row draw nothing. Returns the frames drawn meanwhile.
    unsigned long untilRest()
    {
        const std::size_t from = _counts.size();
        const auto resting = [&] {
            const std::size_t n = _counts.size();
            return n >= from + 3 && _counts[n - 1] + _counts[n - 2] + _counts[n - 3] == 0;
        };
        apptest::waitUntil(resting, 20000);
        return sum(std::vector<unsigned long>(_counts.begin() + from, _counts.end()));
    }

    static unsigned long sum(const std::vector<unsigned long>& counts)
    {
        unsigned long total = 0;
        for (unsigned long n : counts)
            total += n;
        return total;
    }

private:
    GLWidget& _view;
    QMetaObject::Connection _connection;
    unsigned long _ticks = 0;
    unsigned long _last = 0;
    std::vector<unsigned long> _counts;
};

} // namespace

// The tick is the clock, but a tick draws only what changed: nothing at rest, one frame per tick
// while a pad is held (its pulse follows the clock) and while it fades, and a hit from another
// thread, as from the controller, starts the frames again without telling the GUI thread.
TEST_F(WindowWithPads, TicksDrawOnlyWhileTheSceneChanges)
{
    _window.resize(_window.sizeHint());
    ASSERT_TRUE(apptest::showExposed(_window));
    GLWidget& view = _window.glWidget();
    const QPoint pad1 = view.mapTo(
        &_window, apptest::scenePixel(view.width(), view.height(), -8.5f, -37.5f, 3.0f));
    const auto shown
        = [&] { return _window.screen()->grabWindow(_window.winId()).toImage().pixelColor(pad1); };
    const int TICKS = 10;

    TickRecorder ticks(_window);
    const auto sum = &TickRecorder::sum;
    ticks.untilRest();
    const QColor idle = shown();
    std::vector<unsigned long> counts = ticks.next(TICKS);
    ASSERT_EQ(counts.size(), static_cast<std::size_t>(TICKS));
    EXPECT_EQ(sum(counts), 0u) << "frames drawn at rest";

    // Held from the keyboard: one frame per tick. A frame delayed past the next tick merges with
    // that tick's, hence the margin of one below.
    _window.pressPad(1);
    counts = ticks.next(TICKS);
    ASSERT_EQ(counts.size(), static_cast<std::size_t>(TICKS));
    for (unsigned long n : counts)
        EXPECT_LE(n, 1u);
    EXPECT_GE(sum(counts), static_cast<unsigned long>(TICKS - 1));
    EXPECT_TRUE(apptest::isRed(shown()));

    // The fade after the release draws its ten steps, then the drawing stops on exactly idle.
    // From the pulse's strength at the release, 0.1 per frame.
    const PadObject& light = _padController.padControllerObject().pad(1).padObject;
    const auto fadeSteps
        = [&] { return static_cast<unsigned long>(std::ceil(light.level() * 10 - 0.01f)); };
    _window.releasePad(1);
    unsigned long steps = fadeSteps();
    unsigned long fade = ticks.untilRest();
    EXPECT_GE(fade + 1, steps);
    EXPECT_LE(fade, steps + 1);
    EXPECT_EQ(shown(), idle);

    // A hit and a release from another thread, the way the controller's pads arrive.
    const auto fromAnotherThread = [&](int status) {
        std::thread input([&] {
            MidiEvent event(status, 37, 127, 0.0);
            _padController.remapper().sendPadMidi(1, event);
        });
        input.join();
    };
    fromAnotherThread(0x90);
    counts = ticks.next(TICKS);
    EXPECT_GE(sum(counts), static_cast<unsigned long>(TICKS - 1)) << "frames after the hit";
    EXPECT_TRUE(apptest::isRed(shown()));
    steps = fadeSteps();
    fromAnotherThread(0x80);
    fade = ticks.untilRest();
    EXPECT_GE(fade + 1, steps);
    EXPECT_LE(fade, steps + 1);
    EXPECT_EQ(shown(), idle);
    EXPECT_EQ(sum(ticks.next(TICKS)), 0u) << "frames drawn at rest";
}

// A pad key held while another window takes the keyboard never gets its release; the window lets
// go of the pad itself, so the chord does not hang.
TEST_F(WindowWithPads, PadsHeldFromTheKeyboardAreReleasedWhenTheWindowLosesTheKeyboard)
{
    ASSERT_TRUE(apptest::showExposed(_window));
    _window.activateWindow();
    ASSERT_TRUE(apptest::waitUntil([&] { return _window.isActiveWindow(); }, 5000));

    sendKey(_window, true, Qt::Key_C, Qt::NoModifier, false);
    sendKey(_window, true, Qt::Key_V, Qt::NoModifier, false);
    sendKey(_window, false, Qt::Key_V, Qt::NoModifier, false);
    ASSERT_EQ(_listener.records().size(), 3u);

    QWidget other;
    other.resize(200, 100);
    ASSERT_TRUE(apptest::showExposed(other));
    other.activateWindow();
    ASSERT_TRUE(apptest::waitUntil([&] { return !_window.isActiveWindow(); }, 5000));

    // Only pad 0 was still held.
    ASSERT_EQ(_listener.records().size(), 4u);
    EXPECT_EQ(_listener.records()[3].pad, 0u);
    EXPECT_FALSE(_listener.records()[3].noteOn);
    EXPECT_EQ(_listener.records()[3].velocity, 100);
}

namespace {

// Keys pressed and released at the X server (XTEST), so the window gets what a real keyboard
// sends: a release carries the key code of the modifiers held at that moment. Whatever is still
// down is let up at the end, so no key stays held for the next test.
class XKeyboard {
public:
    ~XKeyboard()
    {
        if (!_down.isEmpty())
            apptest::xdotool(QStringList { "keyup" } + _down);
    }
    void down(const QString& key)
    {
        apptest::xdotool({ "keydown", key });
        _down.append(key);
    }
    void up(const QString& key)
    {
        apptest::xdotool({ "keyup", key });
        _down.removeAll(key);
    }
    void tap(const QString& keys) { apptest::xdotool({ "key", keys }); }

private:
    QStringList _down;
};

// The window shown, active and holding the focus, with the X input focus on it.
bool focusOnWindow(Window& window)
{
    if (!apptest::showExposed(window))
        return false;
    window.activateWindow();
    apptest::xdotool({ "windowfocus", "--sync", QString::number(window.winId()) });
    return apptest::waitUntil(
        [&] { return window.isActiveWindow() && QApplication::focusWidget() == &window; }, 5000);
}

} // namespace

// A pad key released while a modifier is down arrives with another key code (Shift+3 is #); the
// pad it pressed still ends, and only that pad.
TEST_F(WindowWithPads, APadKeyReleasedUnderAModifierReleasesItsPad)
{
    ASSERT_TRUE(focusOnWindow(_window));
    struct Case {
        const char* key;
        const char* modifier;
        unsigned int pad;
    };
    const Case cases[] = { { "3", "shift", 12 }, { "6", "shift", 15 }, { "y", "shift", 11 },
        { "5", "ctrl", 14 }, { "c", "shift", 0 } };
    for (const Case& c : cases) {
        _listener.records().clear();
        XKeyboard keys;
        keys.down(c.key);
        ASSERT_TRUE(apptest::waitUntil([&] { return _listener.records().size() == 1; }, 5000))
            << c.key;
        keys.down(c.modifier);
        keys.up(c.key);
        keys.up(c.modifier);
        apptest::waitUntil([&] { return _listener.records().size() >= 2; }, 5000);
        // A moment more, for any release that should not come.
        apptest::waitUntil([] { return false; }, 100);
        const auto& records = _listener.records();
        ASSERT_EQ(records.size(), 2u) << c.modifier << "+" << c.key;
        EXPECT_EQ(records[0].pad, c.pad) << c.key;
        EXPECT_TRUE(records[0].noteOn) << c.key;
        EXPECT_EQ(records[1].pad, c.pad) << c.modifier << "+" << c.key;
        EXPECT_FALSE(records[1].noteOn) << c.modifier << "+" << c.key;
    }
}

// Alt+F opens the File menu while pad key B is held: the window stays active, but the menu takes
// the keyboard, so B's release would never reach the window. The pad ends when the menu opens.
TEST_F(WindowWithPads, APadKeyHeldWhileTheMenuOpensEndsItsPad)
{
    ASSERT_TRUE(focusOnWindow(_window));
    QMenu* fileMenu = _window.menuBar()->findChild<QMenu*>();
    ASSERT_NE(fileMenu, nullptr);
    XKeyboard keys;
    keys.down("b");
    ASSERT_TRUE(apptest::waitUntil([&] { return _listener.records().size() == 1; }, 5000));
    keys.tap("alt+f");
    ASSERT_TRUE(
        apptest::waitUntil([&] { return QApplication::activePopupWidget() == fileMenu; }, 5000))
        << "the File menu did not open";
    EXPECT_TRUE(_window.isActiveWindow());
    ASSERT_TRUE(apptest::waitUntil([&] { return _listener.records().size() >= 2; }, 5000))
        << "pad 2 still sounds behind the menu";
    EXPECT_EQ(_listener.records()[1].pad, 2u);
    EXPECT_FALSE(_listener.records()[1].noteOn);

    keys.up("b");
    keys.tap("Escape");
    ASSERT_TRUE(
        apptest::waitUntil([&] { return QApplication::activePopupWidget() == nullptr; }, 5000));
    fileMenu->close();
    apptest::waitUntil([] { return false; }, 100);
    EXPECT_EQ(_listener.records().size(), 2u) << "one release only";
}

// The scene is drawn in a window of its own inside the main window. The real mouse, through the
// X server, turns the grid there (a drag of 10 pixels down is 40 degrees, a double-click turns
// it back), and neither the click nor the drag takes the keyboard from the main window: a pad key
// held across them is neither lost nor released, and the keys after them still play.
TEST_F(WindowWithPads, TheMouseTurnsTheSceneAndLeavesTheKeyboardWithTheWindow)
{
    ASSERT_TRUE(focusOnWindow(_window));
    GLWidget& view = _window.glWidget();
    XKeyboard keys;
    keys.down("c");
    ASSERT_TRUE(apptest::waitUntil([&] { return _listener.records().size() == 1; }, 5000));

    const QPoint at = view.mapToGlobal(QPoint(view.width() / 2, view.height() / 2));
    const QString x = QString::number(at.x());
    apptest::xdotool({ "mousemove", "--sync", x, QString::number(at.y()) });
    apptest::xdotool({ "mousedown", "1" });
    apptest::xdotool({ "mousemove", "--sync", x, QString::number(at.y() + 10) });
    apptest::xdotool({ "mouseup", "1" });
    EXPECT_TRUE(apptest::waitUntil([&] { return view.yRotation() == 40; }, 5000))
        << "turned to " << view.yRotation();
    apptest::xdotool({ "click", "--repeat", "2", "--delay", "50", "1" });
    EXPECT_TRUE(apptest::waitUntil([&] { return view.yRotation() == 0; }, 5000))
        << "a double-click left it at " << view.yRotation();

    apptest::waitUntil([] { return false; }, 100);
    EXPECT_EQ(_listener.records().size(), 1u) << "the held pad was released by the click";
    EXPECT_TRUE(_window.isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), &_window);
    EXPECT_NE(QGuiApplication::focusWindow(), view.sceneWindow());

    keys.up("c");
    keys.tap("v");
    ASSERT_TRUE(apptest::waitUntil([&] { return _listener.records().size() >= 4; }, 5000))
        << "keys after the click did not reach the window";
    const auto& records = _listener.records();
    EXPECT_EQ(records[1].pad, 0u);
    EXPECT_FALSE(records[1].noteOn);
    EXPECT_EQ(records[2].pad, 1u);
    EXPECT_TRUE(records[2].noteOn);
    EXPECT_EQ(records[3].pad, 1u);
    EXPECT_FALSE(records[3].noteOn);
}

// With no window of the program focused (the X focus on the pointer's window, as with no window
// manager, or focus following the mouse), the X server reports a key to the window under the
// pointer: over the scene, that is the scene's own window. The key still plays the pad, and its
// release ends it.
TEST_F(WindowWithPads, KeysTypedOverTheSceneWithNoWindowFocusedPlayThePads)
{
    ASSERT_TRUE(apptest::showExposed(_window));
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr) << "not on X";
    xcb_connection_t* connection = x11->connection();
    xcb_set_input_focus(
        connection, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    xcb_flush(connection);
    ASSERT_TRUE(
        apptest::waitUntil([&] { return QGuiApplication::focusWindow() == nullptr; }, 5000));

    GLWidget& view = _window.glWidget();
    const QPoint at = view.mapToGlobal(QPoint(view.width() / 2, view.height() / 2));
    apptest::xdotool({ "mousemove", "--sync", QString::number(at.x()), QString::number(at.y()) });
    XKeyboard keys;
    keys.down("c");
    ASSERT_TRUE(apptest::waitUntil([&] { return _listener.records().size() == 1; }, 5000))
        << "the key did not reach the window";
    keys.up("c");
    ASSERT_TRUE(apptest::waitUntil([&] { return _listener.records().size() == 2; }, 5000));
    EXPECT_EQ(_listener.records()[0].pad, 0u);
    EXPECT_TRUE(_listener.records()[0].noteOn);
    EXPECT_EQ(_listener.records()[1].pad, 0u);
    EXPECT_FALSE(_listener.records()[1].noteOn);
}

// A problem told before the window is up waits for it; then each shows in a box that does not
// block the window.
TEST(WindowShell, ProblemsShowInBoxesThatDoNotBlockOnceTheWindowIsUp)
{
    Window window;
    window.tellProblem(QStringLiteral("Pad set"), QStringLiteral("Failed to load file: a.xml"));
    EXPECT_TRUE(window.problemBoxes().isEmpty()) << "a box before the window";
    ASSERT_TRUE(apptest::showExposed(window));
    ASSERT_TRUE(apptest::waitUntil([&] { return window.problemBoxes().size() == 1; }, 5000));
    window.tellProblem(QStringLiteral("History"), QStringLiteral("moved aside"));
    ASSERT_EQ(window.problemBoxes().size(), 2);
    for (QMessageBox* box : window.problemBoxes()) {
        EXPECT_FALSE(box->isModal());
        EXPECT_TRUE(box->isVisible());
    }
    EXPECT_EQ(window.problemBoxes()[0]->text(), QStringLiteral("Failed to load file: a.xml"));
    EXPECT_EQ(window.problemBoxes()[0]->windowTitle(), QStringLiteral("Pad set"));
    window.problemBoxes()[0]->close();
    EXPECT_TRUE(apptest::waitUntil([&] { return window.problemBoxes().size() == 1; }, 5000));
}

namespace {

// Opens the MIDI menu with a click of the real mouse on its title; true once it is open.
bool clickMidiMenu(Window& window)
{
    QMenuBar* bar = window.menuBar();
    const QRect title = bar->actionGeometry(window.midiMenu()->menuAction());
    const QPoint at = bar->mapToGlobal(title.center());
    apptest::xdotool({ "mousemove", "--sync", QString::number(at.x()), QString::number(at.y()) });
    apptest::xdotool({ "click", "1" });
    return apptest::waitUntil(
        [&] { return QApplication::activePopupWidget() == window.midiMenu(); }, 5000);
}

struct PadStep {
    unsigned int pad;
    bool on;
};

std::vector<PadStep> steps(const std::vector<apptest::RecordingPadListener::Record>& records)
{
    std::vector<PadStep> result;
    for (const auto& r : records)
        result.push_back({ r.pad, r.noteOn });
    return result;
}

bool operator==(const PadStep& a, const PadStep& b)
{
    return a.pad == b.pad && a.on == b.on;
}

} // namespace

// However a menu closes (Escape, a click elsewhere) and after a lone Alt, the menu bar keeps no
// keyboard: the pad keys play at once, F plays pad 5 instead of opening the File menu, Down opens
// nothing, and the pad held across it ends with its key.
TEST_F(WindowWithPads, NoMenuKeepsTheKeyboardOnceItHasClosed)
{
    ASSERT_TRUE(focusOnWindow(_window));
    struct Case {
        const char* name;
        std::function<bool()> close;
    };
    GLWidget& view = _window.glWidget();
    const Case cases[] = {
        { "Escape",
            [&] {
                if (!clickMidiMenu(_window))
                    return false;
                apptest::xdotool({ "key", "Escape" });
                return true;
            } },
        { "a click elsewhere",
            [&] {
                if (!clickMidiMenu(_window))
                    return false;
                const QPoint at = view.mapToGlobal(QPoint(view.width() / 2, view.height() - 20));
                apptest::xdotool(
                    { "mousemove", "--sync", QString::number(at.x()), QString::number(at.y()) });
                apptest::xdotool({ "click", "1" });
                return true;
            } },
        { "a lone Alt",
            [&] {
                apptest::xdotool({ "key", "alt" });
                return true;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _listener.records().clear();
        ASSERT_TRUE(c.close()) << "the MIDI menu did not open";
        ASSERT_TRUE(
            apptest::waitUntil([&] { return QApplication::activePopupWidget() == nullptr; }, 5000));
        apptest::waitUntil([] { return false; }, 100);
        XKeyboard keys;
        keys.down("c");
        ASSERT_TRUE(apptest::waitUntil([&] { return _listener.records().size() == 1; }, 5000))
            << "C did not play pad 0";
        keys.tap("f");
        keys.tap("Down");
        keys.up("c");
        ASSERT_TRUE(apptest::waitUntil([&] { return _listener.records().size() >= 4; }, 5000));
        apptest::waitUntil([] { return false; }, 100);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a key opened a menu";
        EXPECT_EQ(steps(_listener.records()),
            (std::vector<PadStep> { { 0, true }, { 5, true }, { 5, false }, { 0, false } }));
        EXPECT_EQ(QApplication::focusWidget(), &_window);
    }
    // Alt with a letter still opens its menu.
    XKeyboard keys;
    keys.tap("alt+f");
    EXPECT_TRUE(apptest::waitUntil(
        [&] { return QApplication::activePopupWidget() == _window.menuBar()->findChild<QMenu*>(); },
        5000));
    keys.tap("Escape");
    EXPECT_TRUE(
        apptest::waitUntil([&] { return QApplication::activePopupWidget() == nullptr; }, 5000));
}

// Each pad shows the key that plays it, in its corner.
TEST_F(WindowWithPads, EachPadShowsItsKey)
{
    const char* keys[16]
        = { "C", "V", "B", "N", "D", "F", "G", "H", "E", "R", "T", "Y", "3", "4", "5", "6" };
    for (int pad = 0; pad < 16; ++pad) {
        PadTextObject& shown = _padController.padControllerObject().pad(pad);
        EXPECT_EQ(shown.keyText.text(), keys[pad]) << pad;
        // Upper right, clear of the label at the lower left and the octave at the upper left.
        EXPECT_GT(shown.keyText.position()[0], shown.octaveText.position()[0] + 5) << pad;
        EXPECT_GT(shown.keyText.position()[1], shown.labelText.position()[1] + 8) << pad;
        EXPECT_LE(shown.keyText.position()[0] + shown.keyText.width(), 19.0f) << pad;
        EXPECT_LE(shown.keyText.position()[1] + shown.keyText.height(), 19.0f) << pad;
    }
}

// The status line under the scene names the mode: "Edit" or "Play".
TEST(WindowShell, TheStatusLineNamesEditAndPlayMode)
{
    resetKeyState();
    Window window;
    EXPECT_EQ(window.statusText(), "Edit");
    window.setPlayMode(true);
    EXPECT_EQ(window.statusText(), "Play");
    window.setPlayMode(false);
    EXPECT_EQ(window.statusText(), "Edit");
    resetKeyState();
}

// What the MIDI side lost shows in the status line until the next start, and the first loss of
// each kind is the line's message for a few seconds.
TEST_F(WindowWithPads, LostMidiMessagesShowInTheStatusLine)
{
    ASSERT_TRUE(apptest::showExposed(_window));
    // Nothing runs the MIDI side: the command ring fills and the keyboard's hits are lost.
    _engine.externalThread(true);
    for (std::size_t i = 0; i < MidiCommandQueue::CAPACITY + 3; ++i)
        _window.pressPad(1);
    const QString lost = "3 MIDI messages lost    The MIDI side fell behind: keyboard hits or "
                         "auditions were lost.";
    EXPECT_TRUE(apptest::waitUntil([&] { return _window.statusText().endsWith(lost); }, 2000))
        << _window.statusText().toStdString();
    _window.releasePad(1);
    _engine.externalThread(false);
    _padController.remapper().sync();
    EXPECT_EQ(_window.status().field(StatusLine::LOST), "3 MIDI messages lost");
}
