// The real window, built as start-up builds it, grabbed from the X server in edit mode and in play
// mode. When PALLOMEX_SCREENSHOT_DIR names a folder, the grabs are written there as edit-mode.png
// and play-mode.png (this is how the README's pictures are made:
// PALLOMEX_SCREENSHOT_DIR=$PWD/docs ctest --test-dir build-asan -R Screenshot).
#include "app/Window.h"

#include "AppTestScene.h"
#include "AppTestSupport.h"
#include "TestChords.h"
#include "TestKeyState.h"
#include "key/KeyState.h"
#include "music/Chord.h"

#include <QKeyEvent>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>

namespace {

class Screenshot : public ::testing::Test {
protected:
    void SetUp() override
    {
        KeyState::INSTANCE()->key(2);
        KeyState::INSTANCE()->mode(MINOR);
        app.keyLabel.updateText();
        // As the key and mode keys leave it: the selector names the qualities of D minor.
        app.selector.relabel();
        Chord chords[] = { chordOf({ 1, 3, 5 }, 4, "i"), chordOf({ 4, 6, 8 }, 4, "iv"),
            chordOf({ 5, 7, 9 }, 3, "v"), chordOf({ 6, 8, 10 }, 5, "VI"),
            chordOf({ 3, 5, 7 }, 4, "III"), chordOf({ 7, 9, 11 }, 4, "VII"),
            chordOf({ 2, 4, 6, 8 }, 4, "ii 7"), chordOf({ 1 }, 4, "i") };
        for (Chord& chord : chords)
            ASSERT_TRUE(app.pads.addChord(chord));
        ASSERT_TRUE(apptest::showExposed(window));
    }
    void TearDown() override
    {
        for (int k : { Qt::Key_C, Qt::Key_V })
            release(k);
        resetKeyState();
    }

    void press(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, k, modifiers);
        QCoreApplication::sendEvent(&window, &event);
    }
    void release(int k)
    {
        QKeyEvent event(QEvent::KeyRelease, k, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }
    void keys(std::initializer_list<int> ks)
    {
        for (int k : ks) {
            press(k);
            release(k);
        }
    }
    // Slides over and a few frames on the display; then the X server's own pixels of the window.
    QImage settledShot()
    {
        GLWidget& view = window.glWidget();
        EXPECT_TRUE(apptest::waitUntil(
            [&] {
                return (!app.selector.visible()
                           || app.selector.slide().current == app.selector.slide().target)
                    && (!app.plot.visible() || app.plot.slide().current == app.plot.slide().target);
            },
            5000));
        const unsigned long frames = view.frameCount();
        EXPECT_TRUE(apptest::waitUntil([&] { return view.frameCount() >= frames + 3; }, 3000));
        const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
        EXPECT_EQ(shot.size(), window.size());
        return shot;
    }
    QPoint inWindow(float x, float y, float z)
    {
        GLWidget& view = window.glWidget();
        return view.mapTo(&window, apptest::scenePixel(view.width(), view.height(), x, y, z));
    }
    // Pixels of the scene rectangle (x0, y0)-(x1, y1) at z = 0 that pass the test.
    template <typename Test>
    int count(const QImage& shot, float x0, float y0, float x1, float y1, Test test)
    {
        const QPoint a = inWindow(x0, y1, 0), b = inWindow(x1, y0, 0);
        int n = 0;
        for (int y = a.y(); y <= b.y(); ++y)
            for (int x = a.x(); x <= b.x(); ++x)
                n += test(shot.pixelColor(x, y)) ? 1 : 0;
        return n;
    }
    static bool lit(const QColor& c) { return c.lightness() > 40; }
    static bool bright(const QColor& c) { return c.lightness() > 150; }
    static bool white(const QColor& c) { return c.lightness() > 230; }
    static bool green(const QColor& c)
    {
        return c.green() > c.red() + 40 && c.green() > c.blue() + 40;
    }
    void save(const QImage& shot, const char* name)
    {
        const char* dir = std::getenv("PALLOMEX_SCREENSHOT_DIR");
        if (!dir)
            return;
        const QString path = QString::fromLocal8Bit(dir) + "/" + name;
        ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();
        std::printf("Screenshot written to %s\n", path.toLocal8Bit().constData());
    }

    apptest::AppScene app;
    Window& window = app.window;
};

} // namespace

TEST_F(Screenshot, EditModeShowsPadsSelectorLabelsAndTonalSuggestions)
{
    // Pad 1 (iv) held: the pads and selector items that may follow it glow green.
    press(Qt::Key_V);
    const QImage shot = settledShot();
    EXPECT_TRUE(apptest::isRed(shot.pixelColor(inWindow(-8.5f, -37.5f, 3.0f)))) << "pad 1 held";
    EXPECT_TRUE(green(shot.pixelColor(inWindow(-33.5f, -37.5f, 3.0f)))) << "pad 0 (i) suggested";
    EXPECT_TRUE(apptest::isGrey(shot.pixelColor(inWindow(-33.5f, -12.5f, 3.0f)), 100, 255))
        << "pad 4 (III) is no successor of iv";
    EXPECT_GT(count(shot, 70, -51, 90, 51, green), 200) << "selector items glow";
    EXPECT_GT(count(shot, 70, 54, 95, 61, white), 10) << "the selector's column title";
    EXPECT_GT(count(shot, -55, 64, 40, 72, white), 50) << "the key label";
    EXPECT_GT(count(shot, -55, -70, 5, -63, lit), 50) << "the suggestion-mode label";
    EXPECT_EQ(count(shot, 12, -70, 22, -63, lit), 0) << "\"Suggest Mode: Tonal\" ends before";
    EXPECT_EQ(count(shot, -105, -41, -64, -8, lit), 0) << "no box plot in edit mode";
    EXPECT_EQ(shot.pixelColor(inWindow(0, -75, 0)), QColor(0, 0, 0)) << "the scene stands on black";
    EXPECT_GT(window.glWidget().mapTo(&window, QPoint(0, 0)).y(), 0) << "the menu bar stands above";
    save(shot, "edit-mode.png");
}

TEST_F(Screenshot, PlayModeShowsTheBoxPlotAndStatisticalSuggestions)
{
    press(Qt::Key_Space);
    release(Qt::Key_Space);
    // i iv v i, i iv i VI, III VI iv v i: C V B C, V C N, D N V B C.
    keys({ Qt::Key_C, Qt::Key_V, Qt::Key_B, Qt::Key_C, Qt::Key_V, Qt::Key_C, Qt::Key_N, Qt::Key_D,
        Qt::Key_N, Qt::Key_V, Qt::Key_B, Qt::Key_C });
    keys({ Qt::Key_M });
    ASSERT_EQ(app.suggestor.mode(), SuggestMode::STATISTICAL);
    press(Qt::Key_C);
    const QImage shot = settledShot();
    EXPECT_FALSE(app.selector.visible()) << "the selector slid out";
    EXPECT_TRUE(apptest::isRed(shot.pixelColor(inWindow(-33.5f, -37.5f, 3.0f)))) << "pad 0 held";
    const QColor iv = shot.pixelColor(inWindow(-8.5f, -37.5f, 3.0f));
    const QColor vi = shot.pixelColor(inWindow(41.5f, -37.5f, 3.0f));
    EXPECT_TRUE(green(iv)) << "iv followed i twice";
    EXPECT_GT(iv.green() - iv.red(), vi.green() - vi.red()) << "VI followed i once";
    EXPECT_GT(count(shot, -96, -41, -63, -8, lit), 1000) << "the box plot";
    EXPECT_GT(count(shot, -96, -41, -63, -8, bright), 20) << "its most frequent successors";
    EXPECT_GT(count(shot, 12, -70, 22, -63, lit), 10) << "\"Suggest Mode: Statistical\"";
    save(shot, "play-mode.png");
}
