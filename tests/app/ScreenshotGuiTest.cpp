// The real window with a few chords assigned, a held pad and the key label, grabbed from the
// screen. When PALLOMEX_SCREENSHOT names a file, the grab is written there as PNG (this is how
// docs/screenshot.png is made: PALLOMEX_SCREENSHOT=$PWD/docs/screenshot.png ctest -R Screenshot).
#include "app/Window.h"

#include "AppTestSupport.h"
#include "TestChords.h"
#include "TestKeyState.h"
#include "key/KeyState.h"
#include "key/KeyStateLabel.h"
#include "midi/MidiEngine.h"
#include "music/Chord.h"
#include "pad/midi/PadController.h"
#include "select/ChordColumn.h"
#include "select/ChordSelector.h"

#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Screenshot, WindowShowsLitPadChordsAndKeyLabel)
{
    KeyState::INSTANCE()->key(2);
    KeyState::INSTANCE()->mode(MINOR);

    MidiEngine engine;
    Window window;
    window.resize(window.sizeHint());
    PadController padController(engine);
    window.glWidget().addGfxObject(&padController.padControllerObject());
    window.padController(&padController);
    ChordSelector selector(engine, padController.remapper().noteTracker());
    selector.translate(80.0f, 0.0f, 0.0f);
    window.glWidget().addGfxObject(&selector);
    window.chordSelector(&selector);
    selector.selectColumn(5);
    selector.next();
    KeyStateLabel keyLabel;
    keyLabel.translate(-55.0f, 65.0f, 0.0f);
    window.glWidget().addGfxObject(&keyLabel);
    keyLabel.updateText();

    Chord chords[] = { chordOf({ 1, 3, 5 }, 4, "i"), chordOf({ 4, 6, 8 }, 4, "iv"),
        chordOf({ 5, 7, 9 }, 3, "v"), chordOf({ 6, 8, 10 }, 5, "VI") };
    for (Chord& chord : chords)
        ASSERT_TRUE(padController.addChord(chord));

    ASSERT_TRUE(apptest::showExposed(window));
    QKeyEvent hit(QEvent::KeyPress, Qt::Key_V, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &hit);
    // A few timer frames reach the display; then the X server's own pixels of the window.
    const unsigned long frames = window.glWidget().frameCount();
    ASSERT_TRUE(
        apptest::waitUntil([&] { return window.glWidget().frameCount() >= frames + 3; }, 3000));
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    ASSERT_EQ(shot.size(), window.size());

    GLWidget& view = window.glWidget();
    const auto inWindow = [&](float x, float y, float z) {
        return view.mapTo(&window, apptest::scenePixel(view.width(), view.height(), x, y, z));
    };
    const QColor lit = shot.pixelColor(inWindow(-8.5f, -37.5f, 3.0f));
    EXPECT_TRUE(apptest::isRed(lit))
        << "pad 1: " << lit.red() << "," << lit.green() << "," << lit.blue();
    EXPECT_TRUE(apptest::isGrey(shot.pixelColor(inWindow(-33.5f, -37.5f, 3.0f)), 100, 255))
        << "pad 0 idle";
    EXPECT_EQ(shot.pixelColor(inWindow(0, -75, 0)), QColor(0, 0, 0)) << "the scene stands on black";
    const QColor selected = shot.pixelColor(inWindow(87.0f, ChordColumn::rowY(1) + 8.0f, 3.0f));
    EXPECT_GT(selected.lightness(), 230) << "the selector's row II 7";
    int white = 0;
    for (int y = inWindow(0, 72, 0).y(); y < inWindow(0, 64, 0).y(); ++y)
        for (int x = inWindow(-55, 0, 0).x(); x < inWindow(40, 0, 0).x(); ++x)
            white += shot.pixelColor(x, y).lightness() > 230;
    EXPECT_GT(white, 50) << "the key label does not show";
    EXPECT_GT(view.mapTo(&window, QPoint(0, 0)).y(), 0) << "the menu bar stands above the scene";

    QKeyEvent up(QEvent::KeyRelease, Qt::Key_V, Qt::NoModifier);
    if (const char* path = std::getenv("PALLOMEX_SCREENSHOT")) {
        ASSERT_TRUE(shot.save(QString::fromLocal8Bit(path), "PNG")) << path;
        std::printf("Screenshot written to %s\n", path);
    }
    QCoreApplication::sendEvent(&window, &up);
    resetKeyState();
}
