// The status line under the scene, on the real window: it reads at 400 x 300 (the window's own
// type, the whole line inside the window), says "No synthesiser connected: nothing will sound"
// while the output has no port (once on the console), and over a pad says what the pad holds
// and what its number is. The key letters on the pads read against the pad (at least 4.5 : 1).
#include "app/Window.h"

#include "AppTestScene.h"
#include "AppTestSupport.h"
#include "TestChords.h"
#include "TestKeyState.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

class StatusLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetKeyState();
        Chord chords[] = { chordOf({ 1, 3, 5 }, 4, "I"), chordOf({ 2, 4, 6 }, 3, "II") };
        for (Chord& chord : chords)
            app.pads.addChord(chord);
        ASSERT_TRUE(apptest::showExposed(app.window));
    }
    void TearDown() override { resetKeyState(); }

    bool waitDrawn()
    {
        GLWidget& view = app.window.glWidget();
        const unsigned long ticks = view.tickCount();
        return apptest::waitUntil(
            [&] { return view.tickCount() >= ticks + 3 && !view.needsFrame(); }, 5000);
    }
    QLabel* line() { return app.window.statusBar()->findChild<QLabel*>(); }

    apptest::AppScene app;
};

// The relative luminance of an sRGB colour, and the contrast of two.
double luminance(const QColor& c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(const QColor& a, const QColor& b)
{
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

} // namespace

TEST_F(StatusLineTest, ReadsAtFourHundredByThreeHundred)
{
    app.window.outputConnected(false);
    app.window.resize(400, 300);
    ASSERT_TRUE(apptest::waitUntil([&] { return app.window.width() <= 400; }, 5000));
    ASSERT_TRUE(waitDrawn());
    QLabel* label = line();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), "Edit    " + QString(Window::NO_SYNTHESISER));
    // The window's own type, not the scene's shrunken one, and the whole line inside.
    const QFontMetrics metrics(label->font());
    EXPECT_GE(metrics.height(), 12);
    const QRect shown(label->mapTo(&app.window, QPoint(0, 0)), label->size());
    EXPECT_LE(shown.left() + metrics.horizontalAdvance(label->text()), app.window.width());
    EXPECT_LE(shown.bottom(), app.window.height());
    EXPECT_GE(label->height(), metrics.height());
    EXPECT_LE(app.window.statusBar()->height(), 3 * metrics.height()) << "a line, not a panel";
}

TEST_F(StatusLineTest, NoSynthesiserIsSaidWhileTheOutputHasNoPort)
{
    testing::internal::CaptureStdout();
    app.window.outputConnected(false);
    app.window.outputConnected(false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(Window::NO_SYNTHESISER) + "\n")
        << "once on the console";
    EXPECT_TRUE(app.window.statusText().contains(Window::NO_SYNTHESISER));
    app.window.outputConnected(true);
    EXPECT_EQ(app.window.statusText(), "Edit");
}

TEST_F(StatusLineTest, OverAPadItSaysWhatThePadHoldsAndWhatItsNumberIs)
{
    ASSERT_TRUE(waitDrawn());
    GLWidget& view = app.window.glWidget();
    const auto move = [&](float x, float y) {
        const QPointF at = apptest::scenePixel(view.width(), view.height(), x, y, 3);
        QMouseEvent event(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
            Qt::NoModifier);
        QCoreApplication::sendEvent(view.sceneWindow(), &event);
    };
    // Pad 1 (V): ii in octave 3, its name Dm.
    move(25.0f * 1 - 47.5f + 10, -47.5f + 10);
    EXPECT_EQ(app.window.statusText(),
        "Edit    Pad 1, key V: ii (Dm), octave 3 (the number at the upper left)");
    move(25.0f * 3 - 47.5f + 10, 25.0f * 2 - 47.5f + 10);
    EXPECT_EQ(app.window.statusText(), "Edit    Pad 11, key Y: empty");
    move(-80, 0);
    EXPECT_EQ(app.window.statusText(), "Edit") << "off the pads, nothing";
}

TEST_F(StatusLineTest, TheKeyLettersReadAgainstThePad)
{
    ASSERT_TRUE(waitDrawn());
    const QImage shot = app.window.screen()->grabWindow(app.window.winId()).toImage();
    GLWidget& view = app.window.glWidget();
    // Pad 0's upper right corner holds its key, C.
    const QPoint corner = view.mapTo(
        &app.window, apptest::scenePixel(view.width(), view.height(), -47.5f + 19, -47.5f + 19, 3));
    const QPoint inner = view.mapTo(&app.window,
        apptest::scenePixel(view.width(), view.height(), -47.5f + 14.5f, -47.5f + 14.5f, 3));
    QColor darkest = Qt::white;
    for (int y = corner.y(); y <= inner.y(); ++y)
        for (int x = inner.x(); x <= corner.x(); ++x)
            if (shot.pixelColor(x, y).lightness() < darkest.lightness())
                darkest = shot.pixelColor(x, y);
    const QColor pad = shot.pixelColor(view.mapTo(&app.window,
        apptest::scenePixel(view.width(), view.height(), -47.5f + 10, -47.5f + 12, 3)));
    EXPECT_GE(contrast(darkest, pad), 4.5)
        << darkest.name().toStdString() << " on " << pad.name().toStdString();
}
