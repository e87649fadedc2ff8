// The statistics and suggestion keys of the real window (Control+0, P, M), the box plot and the
// suggestion glows on the real screen, wired as start-up wires them.
#include "app/Window.h"

#include "AppTestScene.h"
#include "AppTestSupport.h"
#include "TestChords.h"
#include "TestKeyState.h"
#include "gfx/object/GfxFtStringObject.h"
#include "key/KeyState.h"
#include "midi/MidiEngine.h"
#include "pad/controller/PadController.h"
#include "select/ChordSelector.h"
#include "stat/PadStatistics.h"
#include "stat/gfx/ChordSuggestor.h"
#include "stat/gfx/PadStatBoxPlot.h"

#include <QKeyEvent>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

class WindowStatisticsGuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetKeyState();
        Chord chords[] = { chordOf({ 1, 3, 5 }, 4, "I"), chordOf({ 4, 6, 8 }, 4, "IV"),
            chordOf({ 5, 7, 9 }, 4, "V"), chordOf({ 6, 8, 10 }, 4, "VI") };
        for (Chord& chord : chords)
            pads.addChord(chord);
        ASSERT_TRUE(apptest::showExposed(window));
    }
    void TearDown() override { resetKeyState(); }

    void press(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, k, modifiers, QString(), repeat);
        QCoreApplication::sendEvent(&window, &event);
    }
    void release(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyRelease, k, modifiers, QString(), false);
        QCoreApplication::sendEvent(&window, &event);
    }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
    {
        press(k, modifiers, repeat);
        release(k, modifiers);
    }
    // Control+0, answered with Return: "Forget statistics?".
    void forget()
    {
        QString asked;
        apptest::answerNextQuestion(true, &asked);
        key(Qt::Key_0, Qt::ControlModifier);
        EXPECT_EQ(asked, "Forget statistics?");
    }
    // How much greener than red a pad shows: its suggestion glow.
    int padGreen(const QImage& shot, unsigned int pad)
    {
        const QColor c = shot.pixelColor(
            inWindow(25.0f * (pad % 4) - 47.5f + 14, 25.0f * (pad / 4) - 47.5f + 10, 3));
        return c.green() - c.red();
    }
    // The rightmost lit pixel of the suggestion-mode label's line.
    int labelEnd(const QImage& shot)
    {
        int end = -1;
        for (int y = inWindow(0, -62, 0).y(); y <= inWindow(0, -71, 0).y(); ++y)
            for (int x = inWindow(-56, 0, 0).x(); x < inWindow(60, 0, 0).x(); ++x)
                if ((shot.pixel(x, y) & 0xffffff) != 0)
                    end = std::max(end, x);
        return end;
    }
    // Waits until the screen shows the scene as it stands: two timer ticks, and either nothing
    // left to draw or two frames drawn since (a held pad pulses on).
    bool waitDrawn()
    {
        GLWidget& view = window.glWidget();
        const unsigned long ticks = view.tickCount(), frames = view.frameCount();
        return apptest::waitUntil(
            [&] {
                return view.tickCount() >= ticks + 2
                    && (!view.needsFrame() || view.frameCount() >= frames + 2);
            },
            5000);
    }
    // Waits until nothing moves any more (fades and slides over) and the last frame is shown.
    bool waitStill()
    {
        GLWidget& view = window.glWidget();
        const unsigned long ticks = view.tickCount();
        return apptest::waitUntil(
            [&] { return view.tickCount() >= ticks + 2 && !view.needsFrame(); }, 5000);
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

    apptest::AppScene app;
    Window& window = app.window;
    PadController& pads = app.pads;
    PadStatistics& statistics = app.statistics;
    PadStatBoxPlot& plot = app.plot;
    ChordSuggestor& suggestor = app.suggestor;
    GfxFtStringObject& label = app.suggestLabel;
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
    forget();
    EXPECT_EQ(total(), 0u);
    EXPECT_GT(statistics.previous(), 6u);

    playProgression();
    ASSERT_EQ(total(), 3u);
    key(Qt::Key_Space);
    ASSERT_TRUE(settle());
    ASSERT_FALSE(plot.visible());
    key(Qt::Key_0, Qt::ControlModifier, true);
    EXPECT_EQ(total(), 3u) << "an auto-repeated press asks nothing and forgets nothing";
    forget();
    EXPECT_EQ(total(), 0u) << "hidden";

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

TEST_F(WindowStatisticsGuiTest, suggestedPadsGlowGreenerForTheMoreFrequentSuccessor)
{
    key(Qt::Key_Space);
    // I->IV three times, I->V once: C V C V C V C B.
    for (int k :
        { Qt::Key_C, Qt::Key_V, Qt::Key_C, Qt::Key_V, Qt::Key_C, Qt::Key_V, Qt::Key_C, Qt::Key_B })
        key(k);
    ASSERT_EQ(statistics.count(0, 3), 3u);
    ASSERT_EQ(statistics.count(0, 4), 1u);

    // Tonal: IV, V and VI all follow I, at full strength.
    press(Qt::Key_C);
    ASSERT_TRUE(waitDrawn());
    QImage shot = grab();
    EXPECT_GT(padGreen(shot, 1), 40);
    EXPECT_NEAR(padGreen(shot, 1), padGreen(shot, 2), 3);
    EXPECT_NEAR(padGreen(shot, 1), padGreen(shot, 3), 3);
    EXPECT_LT(padGreen(shot, 0), 0) << "the held pad is red";
    release(Qt::Key_C);

    key(Qt::Key_M);
    ASSERT_EQ(suggestor.mode(), SuggestMode::STATISTICAL);
    press(Qt::Key_C);
    ASSERT_TRUE(waitDrawn());
    shot = grab();
    EXPECT_GT(padGreen(shot, 1), padGreen(shot, 2) + 20) << "IV followed I three times, V once";
    EXPECT_GT(padGreen(shot, 2), 15);
    EXPECT_LT(std::abs(padGreen(shot, 3)), 6) << "VI never followed I";
    release(Qt::Key_C);
    ASSERT_TRUE(waitStill());
    shot = grab();
    for (unsigned int pad : { 1u, 2u, 3u })
        EXPECT_LT(std::abs(padGreen(shot, pad)), 6) << "released: pad " << pad << " still glows";

    // Control+0 while the chord is held: its release leaves no glow; a hit after the reset
    // lights nothing green.
    press(Qt::Key_C);
    forget();
    release(Qt::Key_C);
    press(Qt::Key_C);
    ASSERT_TRUE(waitDrawn());
    shot = grab();
    for (unsigned int pad : { 1u, 2u, 3u })
        EXPECT_LT(std::abs(padGreen(shot, pad)), 6) << "after Control+0: pad " << pad;
    release(Qt::Key_C);
}

TEST_F(WindowStatisticsGuiTest, selectorItemsGlowWhileAPadIsHeld)
{
    ASSERT_TRUE(waitDrawn());
    // The "Triad" column: row IV (3) follows I, row VII (6) does not.
    const QPoint iv = inWindow(85, 1.5f + 6, 3), vii = inWindow(85, -37.5f + 6, 3);
    QImage shot = grab();
    const QColor ivIdle = shot.pixelColor(iv);
    EXPECT_LT(std::abs(ivIdle.green() - ivIdle.red()), 6) << "grey before the hit";
    press(Qt::Key_C);
    ASSERT_TRUE(waitDrawn());
    shot = grab();
    const QColor ivLit = shot.pixelColor(iv), viiLit = shot.pixelColor(vii);
    EXPECT_GT(ivLit.green() - ivLit.red(), 40) << ivLit.name().toStdString();
    EXPECT_LT(std::abs(viiLit.green() - viiLit.red()), 6) << viiLit.name().toStdString();
    release(Qt::Key_C);
    ASSERT_TRUE(waitStill());
    EXPECT_EQ(grab().pixelColor(iv), ivIdle);
}

TEST_F(WindowStatisticsGuiTest, mCyclesThroughTheThreeModesBackToTonal)
{
    ASSERT_TRUE(waitDrawn());
    const int tonalEnd = labelEnd(grab());
    EXPECT_GT(tonalEnd, 0) << "the label shows";
    key(Qt::Key_M);
    EXPECT_EQ(suggestor.mode(), SuggestMode::STATISTICAL);
    EXPECT_EQ(label.text(), "Suggest Mode: Statistical");
    ASSERT_TRUE(waitDrawn());
    EXPECT_GT(labelEnd(grab()), tonalEnd + 20) << "the longer text is drawn";
    key(Qt::Key_M, Qt::NoModifier, true);
    EXPECT_EQ(suggestor.mode(), SuggestMode::LEARNED) << "an auto-repeated M acts";
    EXPECT_EQ(label.text(), "Suggest Mode: Learned");
    key(Qt::Key_M);
    EXPECT_EQ(suggestor.mode(), SuggestMode::TONAL);
    EXPECT_EQ(label.text(), "Suggest Mode: Tonal");
    ASSERT_TRUE(waitDrawn());
    EXPECT_EQ(labelEnd(grab()), tonalEnd);
}
