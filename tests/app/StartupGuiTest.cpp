// One real start of the program in this process: the nine stage messages on the splash screen in
// order, what each stage has built by the time the next message shows, the closing steps, and the
// exit code of the event loop after Quit. The only case in this file: start-up runs once per
// process (GLUT initialises once, and the key state keeps its listeners).
#include "app/Startup.h"
#include "app/core/CommandLine.h"
#include "app/core/Settings.h"

#include "AppTestSupport.h"
#include "app/Window.h"
#include "gfx/object/GfxFtStringObject.h"
#include "key/KeyState.h"
#include "key/gfx/KeyStateLabel.h"
#include "pad/controller/PadController.h"
#include "select/ChordSelector.h"
#include "stat/gfx/PadStatBoxPlot.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <GL/freeglut.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Standard output goes to a temporary file while start-up runs, so the test sees when the MIDI
// engine has spoken; everything is copied back to the real output at the end.
class StdoutTap {
public:
    // The swap is made on the file descriptor, not on the stdio stream, so text that a library
    // writes straight to descriptor 1 is caught too.
    StdoutTap()
    {
        // Text still waiting in the stdio buffer belongs to the real output; unflushed, it would
        // land in the temporary file and count as start-up's.
        std::fflush(stdout);
        char name[] = "/tmp/pallomex-startup-XXXXXX";
        _file = mkstemp(name);
        // The name goes at once, but the file lives on until its last descriptor closes, so
        // nothing is left in /tmp even if the test aborts.
        unlink(name);
        _saved = dup(STDOUT_FILENO);
        dup2(_file, STDOUT_FILENO);
    }

    // The order matters: text() flushes into the temporary file, so it must run while descriptor 1
    // still points there. Only then is the real output put back and the copy written to it.
    ~StdoutTap()
    {
        const std::string all = text();
        dup2(_saved, STDOUT_FILENO);
        close(_saved);
        close(_file);
        std::fwrite(all.data(), 1, all.size(), stdout);
    }

    // Returns everything caught so far and can be called repeatedly. It reads with pread and its
    // own offset because _file and descriptor 1 share one file position: a plain read from the
    // start would move the place where the next output lands.
    std::string text()
    {
        std::fflush(stdout);
        std::string all;
        char buffer[4096];
        ssize_t n;
        off_t offset = 0;
        while ((n = pread(_file, buffer, sizeof buffer, offset)) > 0) {
            all.append(buffer, static_cast<std::size_t>(n));
            offset += n;
        }
        return all;
    }

private:
    int _file;
    int _saved;
};

// Searched afresh at each use, since start-up creates the window itself and it is gone again after
// run(). Null means there is none at that moment.
Window* findWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (Window* window = qobject_cast<Window*>(widget))
            return window;
    return nullptr;
}

// Light, neutral pixels in the lower left strip of an image, where the white stage message
// stands (its glyph edges are smoothed against the image).
int whiteInLowerLeft(const QImage& image)
{
    int count = 0;
    for (int y = image.height() - 24; y < image.height(); ++y)
        for (int x = 0; x < image.width() / 2; ++x) {
            const QColor c = image.pixelColor(x, y);
            // The smallest channel decides, so a pixel must be light in all three: (200, 200, 200)
            // counts, while a bright yellow (255, 255, 120) does not. The comparison adds 1 or 0.
            count += std::min({ c.red(), c.green(), c.blue() }) >= 170;
        }
    return count;
}

// What start-up has built when a stage message appears.
struct Snapshot {
    QString message;
    qint64 ms;
    bool glut;
    bool engineSpoke;
    bool window;
    bool sized;
    int key;
    std::size_t sceneObjects;
    bool padController;
    bool selectorSecond;
    bool keyLabelThird;
    bool boxPlotLast;
    int messageWhite;
};

} // namespace

// run() returns only after Quit, so everything is observed from callbacks hooked up beforehand:
// the message signal takes snapshots, one timer measures the drawn text, another reads the final
// state and quits. They copy what they see into locals, which are checked once run() is back.
TEST(Startup, NineStagesInOrderThenEditModeShownWindowAndQuitExitCode)
{
    // Values start-up must overwrite: the initial key and the edit mode.
    KeyState::INSTANCE()->key(7);
    KeyState::INSTANCE()->playMode(true);

    char arg0[] = "pallomex";
    char* argv[] = { arg0, nullptr };
    int argc = 1;

    // Declared before startup, so it is destroyed after it and also catches what startup's
    // destructor prints. Failure messages printed meanwhile reach the real output when the tap
    // goes.
    StdoutTap tap;
    const CommandLine line(QStringList { QStringLiteral("pallomex") });
    Settings settings;
    Startup startup(argc, argv, line, settings);
    QSplashScreen& splash = startup.splash();
    // The picture's own light pixels, counted without any message, as the base for the later
    // comparison.
    const int pixmapWhite = whiteInLowerLeft(splash.pixmap().toImage());

    std::vector<Snapshot> seen;
    QElapsedTimer clock;
    clock.start();
    // The slot runs inside the signal, before the announced stage does its work, so a snapshot
    // shows what the earlier stages have built.
    QObject::connect(&splash, &QSplashScreen::messageChanged, [&](const QString& message) {
        Window* window = findWindow();
        Snapshot s;
        s.message = message;
        s.ms = clock.elapsed();
        // This query is allowed before glutInit, which is what the first stage needs.
        s.glut = glutGet(GLUT_INIT_STATE) == 1;
        const std::string out = tap.text();
        s.engineSpoke = out.find("MIDI") != std::string::npos;
        s.window = window != nullptr;
        s.sized = window && window->size() == window->sizeHint();
        s.key = KeyState::INSTANCE()->key();
        s.sceneObjects = window ? window->glWidget().gfxObjects().size() : 0;
        s.padController = window && window->padController() != nullptr;
        // The size check comes first because back() on an empty list is undefined; it also implies
        // that window is not null.
        s.boxPlotLast = s.sceneObjects > 0 && window->boxPlot()
            && window->glWidget().gfxObjects().back() == window->boxPlot();
        s.selectorSecond = s.sceneObjects > 1
            && dynamic_cast<ChordSelector*>(window->glWidget().gfxObjects()[1]) != nullptr
            && window->chordSelector() == window->glWidget().gfxObjects()[1];
        s.keyLabelThird = s.sceneObjects > 2
            && dynamic_cast<KeyStateLabel*>(window->glWidget().gfxObjects()[2]) != nullptr;
        // -1 marks the snapshot as not yet measured; the look timer fills it in once the message
        // is on the splash.
        s.messageWhite = -1;
        seen.push_back(s);
    });

    // The splash draws the message itself: look at it just after each message was drawn.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!seen.empty() && seen.back().messageWhite < 0 && splash.isVisible()) {
            seen.back().messageWhite = whiteInLowerLeft(splash.grab().toImage());
        }
    });
    // With interval 0 it fires whenever the event loop is otherwise idle, so it gets its turn soon
    // after a message is painted.
    look.start(0);

    // The starting values differ from the expected ones, so a value that is never filled in fails
    // its check instead of passing by chance.
    bool closingSeen = false;
    std::string shownChord;
    bool playModeAfter = true;
    int keyAfter = -1;
    float boxPlotTarget = 0;
    std::string suggestLabel;
    bool suggestLabelLast = false;
    bool suggestorSet = false;
    float boxPlotX = 0;
    QString title;
    QStringList menuEntries;
    QTimer quit;
    QObject::connect(&quit, &QTimer::timeout, [&] {
        Window* window = findWindow();
        // Inside exec(): the closing steps are over once the splash has gone.
        if (seen.size() < 9 || !window || !window->isVisible() || splash.isVisible() || closingSeen)
            return;
        closingSeen = true;
        playModeAfter = KeyState::INSTANCE()->playMode();
        keyAfter = KeyState::INSTANCE()->key();
        suggestorSet = window->suggestor() != nullptr;
        if (GfxFtStringObject* label = window->suggestLabel()) {
            // Text, font size and position are joined for a single comparison: the 7 in "Suggest
            // Mode: Tonal 7 at -55,-70" is the font size.
            suggestLabel = label->text() + " " + std::to_string(label->fontSize()) + " at "
                + std::to_string(static_cast<int>(label->position()[0])) + ","
                + std::to_string(static_cast<int>(label->position()[1]));
            suggestLabelLast = window->glWidget().gfxObjects().back() == label;
        }
        if (window->boxPlot()) {
            boxPlotTarget = window->boxPlot()->slide().target;
            boxPlotX = window->boxPlot()->position()[0];
        }
        // shownChord stays empty unless the selector is visible and its slide target is 0, so a
        // hidden selector fails the comparison as well.
        if (ChordSelector* selector = window->chordSelector())
            if (selector->visible() && selector->slide().target == 0.0f)
                shownChord = selector->currentColumn()->title() + " "
                    + selector->currentChord()->label() + ", " + selector->octaveText().text();
        // The native window's title is preferred because windowTitle() returns the text as it was
        // set, with any "[*]" placeholder still in it.
        title = window->windowHandle() ? window->windowHandle()->title() : window->windowTitle();
        for (QAction* entry : window->menuBar()->actions()[0]->menu()->actions())
            menuEntries << (entry->isSeparator() ? QString("-") : entry->text());
        window->quitAction()->trigger();
    });
    quit.start(50);
    // A guard: if the closing state is never reached, the loop ends with 99 instead of hanging,
    // and the exit code check fails.
    QTimer::singleShot(30000, [] { QCoreApplication::exit(99); });

    const int code = startup.run();
    look.stop();
    quit.stop();

    EXPECT_EQ(code, 0);
    EXPECT_EQ(findWindow(), nullptr) << "the window outlived start-up's return";

    struct Stage {
        const char* message;
        bool glut, engineSpoke, window;
        int key;
        std::size_t sceneObjects;
        bool padController, selectorSecond, keyLabelThird, boxPlotLast;
    };
    // Each row is the state when its message appears, so a stage's result shows one row later:
    // GLUT is false in its own row and true in the next. The key goes from the preset 7 to 0
    // between the fourth and fifth messages.
    const Stage stages[] = {
        { "Initializing GLUT", false, false, false, 7, 0, false, false, false, false },
        { "Initializing MIDI Engine", true, false, false, 7, 0, false, false, false, false },
        { "Initializing UI", true, true, false, 7, 0, false, false, false, false },
        { "Initializing UI Components", true, true, true, 7, 0, false, false, false, false },
        { "Initializing PadController", true, true, true, 0, 0, false, false, false, false },
        { "Initializing ChordSelector", true, true, true, 0, 1, true, false, false, false },
        { "Initializing Labels", true, true, true, 0, 2, true, true, false, false },
        { "Initializing Statistics", true, true, true, 0, 3, true, true, true, false },
        { "Initializing ChordSuggestor", true, true, true, 0, 4, true, true, true, true },
    };
    // Fatal, because the loop below indexes seen up to 8.
    ASSERT_EQ(seen.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        const Stage& e = stages[i];
        const Snapshot& s = seen[i];
        EXPECT_EQ(s.message, QString(e.message)) << "stage " << i + 1;
        EXPECT_EQ(s.glut, e.glut) << e.message;
        EXPECT_EQ(s.engineSpoke, e.engineSpoke) << e.message;
        EXPECT_EQ(s.window, e.window) << e.message;
        if (e.window) {
            EXPECT_TRUE(s.sized) << e.message << ": the window keeps its size hint";
        }
        EXPECT_EQ(s.key, e.key) << e.message;
        EXPECT_EQ(s.sceneObjects, e.sceneObjects) << e.message;
        EXPECT_EQ(s.padController, e.padController) << e.message;
        EXPECT_EQ(s.selectorSecond, e.selectorSecond) << e.message;
        EXPECT_EQ(s.keyLabelThird, e.keyLabelThird) << e.message;
        EXPECT_EQ(s.boxPlotLast, e.boxPlotLast) << e.message;
        // A message that was never measured holds -1 and fails here too, as the base count cannot
        // be negative.
        EXPECT_GT(s.messageWhite, pixmapWhite + 40)
            << e.message << ": no white text at the bottom left";
        if (i > 0) {
            // Only a lower bound on the time between two messages, so a slow machine does not fail
            // it.
            EXPECT_GE(s.ms - seen[i - 1].ms, 495) << e.message << " came too soon";
        }
    }

    // Fatal, because the values below are filled in only by the quit timer's handler.
    ASSERT_TRUE(closingSeen) << "the window never showed with the splash closed on it";
    EXPECT_FALSE(playModeAfter) << "start-up ends in edit mode";
    EXPECT_EQ(keyAfter, 0);
    EXPECT_TRUE(suggestorSet);
    EXPECT_EQ(suggestLabel, "Suggest Mode: Tonal 7 at -55,-70");
    EXPECT_TRUE(suggestLabelLast) << "the suggestion-mode label is the scene's last object";
    EXPECT_EQ(boxPlotTarget, -50.0f) << "the box plot slides out for edit mode";
    // Strictly less: a box plot still standing at exactly -95 has not begun to slide and fails.
    EXPECT_LT(boxPlotX, -95.0f) << "placed at x -95, on its way out";
    EXPECT_EQ(shownChord, "Triad I, Octave: 4") << "the chord selector is shown after start-up";
    EXPECT_EQ(title, QString("Chord Pallomex")) << "the shown title, no \"*\" for an unchanged set";
    EXPECT_EQ(menuEntries,
        QStringList({ "&Open...", "&Save...", "-", QString::fromUtf8("Save take as MIDI\u2026"),
            QString::fromUtf8("Save all as MIDI\u2026"), "-", "&Quit..." }));
}
