// The statistics keys of the real window (Control+0, P) and the box plot on the real screen,
// wired as start-up wires them.
#include "app/Window.h"

#include "AppTestSupport.h"
#include "TestChords.h"
#include "TestKeyState.h"
#include "key/KeyState.h"
#include "midi/MidiEngine.h"
#include "pad/midi/PadController.h"
#include "stat/PadStatBoxPlot.h"
#include "stat/PadStatistics.h"

#include <QKeyEvent>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

class WindowStatisticsGuiTest : public ::testing::Test {
protected:
    WindowStatisticsGuiTest()
        : pads(engine)
        , plot(statistics)
    {
    }

    void SetUp() override
    {
        resetKeyState();
        window.resize(window.sizeHint());
        window.glWidget().addGfxObject(&pads.padControllerObject());
        window.padController(&pads);
        pads.remapper().addPadEventListener(&statistics);
        plot.translate(-95.0f, -40.0f, 0.0f);
        window.boxPlot(&plot);
        window.glWidget().addGfxObject(&plot);
        Chord chords[] = { chordOf({ 1, 3, 5 }, 4, "I"), chordOf({ 4, 6, 8 }, 4, "IV"),
            chordOf({ 5, 7, 9 }, 4, "V") };
        for (Chord& chord : chords)
            pads.addChord(chord);
        window.setPlayMode(false);
        ASSERT_TRUE(apptest::showExposed(window));
    }
    void TearDown() override { resetKeyState(); }

    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
    {
        QKeyEvent press(QEvent::KeyPress, k, modifiers, QString(), repeat);
        QCoreApplication::sendEvent(&window, &press);
        QKeyEvent release(QEvent::KeyRelease, k, modifiers, QString(), repeat);
        QCoreApplication::sendEvent(&window, &release);
    }
    // Waits until the screen shows the scene as it stands: two timer ticks, and nothing left
    // to draw.
    bool waitDrawn()
    {
        GLWidget& view = window.glWidget();
        const unsigned long start = view.tickCount();
        return apptest::waitUntil(
            [&] { return view.tickCount() >= start + 2 && !view.needsFrame(); }, 5000);
    }
    // Waits for the slide to settle where show() or hide() sent it.
    bool settle()
    {
        return apptest::waitUntil(
            [&] {
                return !plot.visible()
                    || std::abs(plot.slide().current - plot.slide().target) < 0.01f;
            },
            5000);
    }
    QImage grab() { return window.screen()->grabWindow(window.winId()).toImage(); }
    QPoint inWindow(float x, float y, float z)
    {
        GLWidget& view = window.glWidget();
        return view.mapTo(&window, apptest::scenePixel(view.width(), view.height(), x, y, z));
    }
    // Lit pixels where the plot stands when shown.
    int litWherePlotStands(const QImage& shot)
    {
        const QPoint a = inWindow(-95, -9, 0), b = inWindow(-64, -40, 0);
        int lit = 0;
        for (int y = a.y(); y <= b.y(); ++y)
            for (int x = a.x(); x <= b.x(); ++x)
                lit += (shot.pixel(x, y) & 0xffffff) != 0;
        return lit;
    }
    unsigned int total()
    {
        unsigned int sum = 0;
        for (std::uint32_t count : statistics.transitions())
            sum += count;
        return sum;
    }
    // I, IV, V, I from the keyboard: C, V, B, C.
    void playProgression()
    {
        for (int k : { Qt::Key_C, Qt::Key_V, Qt::Key_B, Qt::Key_C })
            key(k);
    }

    MidiEngine engine;
    PadController pads;
    PadStatistics statistics;
    PadStatBoxPlot plot;
    Window window;
};

} // namespace

TEST_F(WindowStatisticsGuiTest, plotShowsInPlayModeAndIsGoneAfterTheSlideInEditMode)
{
    ASSERT_TRUE(settle());
    EXPECT_FALSE(plot.visible());
    ASSERT_TRUE(waitDrawn());
    EXPECT_EQ(litWherePlotStands(grab()), 0) << "edit mode shows no plot";

    key(Qt::Key_Space);
    playProgression();
    EXPECT_EQ(total(), 3u);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(waitDrawn());
    QImage shot = grab();
    EXPECT_GT(litWherePlotStands(shot), 1000);
    // Column I: row IV holds the one transition out of I, white; row V is dark.
    const QColor iv = shot.pixelColor(inWindow(-95 + 2, -40 + 4.5f * 3 + 2, 20));
    const QColor v = shot.pixelColor(inWindow(-95 + 2, -40 + 4.5f * 4 + 2, 10));
    EXPECT_GT(iv.lightness(), 150) << iv.name().toStdString();
    EXPECT_LT(v.lightness(), 80) << v.name().toStdString();

    key(Qt::Key_Space);
    EXPECT_TRUE(plot.visible()) << "still drawn while it slides out";
    ASSERT_TRUE(settle());
    ASSERT_TRUE(waitDrawn());
    EXPECT_FALSE(plot.visible());
    EXPECT_EQ(litWherePlotStands(grab()), 0);
}

TEST_F(WindowStatisticsGuiTest, controlZeroResetsAlsoWhileThePlotIsHidden)
{
    key(Qt::Key_Space);
    playProgression();
    ASSERT_EQ(total(), 3u);
    key(Qt::Key_0);
    EXPECT_EQ(total(), 3u) << "0 without Control resets nothing";
    key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(total(), 0u);
    EXPECT_GT(statistics.previous(), 6u);

    playProgression();
    ASSERT_EQ(total(), 3u);
    key(Qt::Key_Space);
    ASSERT_TRUE(settle());
    ASSERT_FALSE(plot.visible());
    key(Qt::Key_0, Qt::ControlModifier, true);
    EXPECT_EQ(total(), 0u) << "hidden, and an auto-repeated press";

    // The reset shows: back in play mode every box is dark.
    key(Qt::Key_Space);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(waitDrawn());
    const QColor iv = grab().pixelColor(inWindow(-95 + 2, -40 + 4.5f * 3 + 2, 10));
    EXPECT_LT(iv.lightness(), 80) << iv.name().toStdString();
}

TEST_F(WindowStatisticsGuiTest, pFlipsTheDepthOnlyWhileThePlotIsVisible)
{
    ASSERT_TRUE(settle());
    ASSERT_FALSE(plot.visible());
    key(Qt::Key_P);
    EXPECT_TRUE(plot.isDepthEnabled()) << "hidden: P does nothing";

    key(Qt::Key_Space);
    key(Qt::Key_P);
    EXPECT_FALSE(plot.isDepthEnabled());
    key(Qt::Key_P, Qt::NoModifier, true);
    EXPECT_TRUE(plot.isDepthEnabled()) << "an auto-repeated P acts";
    key(Qt::Key_P);
    EXPECT_FALSE(plot.isDepthEnabled());

    // Switching to edit mode: P still acts while the plot slides out.
    key(Qt::Key_Space);
    key(Qt::Key_P);
    EXPECT_TRUE(plot.isDepthEnabled());
    ASSERT_TRUE(settle());
    key(Qt::Key_P);
    EXPECT_TRUE(plot.isDepthEnabled());

    // Flat boxes draw their counted transition as flat on screen: the white front face of a
    // count stands 20 deep with depth and 1 without.
    key(Qt::Key_Space);
    playProgression();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(waitDrawn());
    plot.takeData();
    EXPECT_FLOAT_EQ(plot.box(21).depth(), 20.0f);
    key(Qt::Key_P);
    ASSERT_TRUE(waitDrawn());
    EXPECT_FLOAT_EQ(plot.box(21).depth(), 1.0f);
}
