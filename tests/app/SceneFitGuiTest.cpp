// The scene fits the window both ways, scaled alike: in a window as narrow or as flat as 400 x 300,
// 400 x 600 and 1920 x 400 the chord selector's current item shows whole in edit mode and the box
// plot whole in play mode, and the pad grid stays square.
#include "app/Window.h"

#include "AppTestScene.h"
#include "AppTestSupport.h"
#include "TestKeyState.h"
#include "select/ChordColumn.h"

#include <QScreen>

#include <gtest/gtest.h>

namespace {

class SceneFitGuiTest : public ::testing::Test {
protected:
    void SetUp() override { resetKeyState(); }
    void TearDown() override { resetKeyState(); }

    // The screen once the slides are over and nothing moves.
    QImage still()
    {
        GLWidget& view = window.glWidget();
        apptest::waitUntil(
            [&] { return !app.selector.sliding() && !app.plot.sliding() && !view.needsFrame(); },
            5000);
        const unsigned long ticks = view.tickCount();
        apptest::waitUntil([&] { return view.tickCount() >= ticks + 2; }, 5000);
        return window.screen()->grabWindow(window.winId()).toImage();
    }
    QPoint at(float x, float y, float z)
    {
        GLWidget& view = window.glWidget();
        return view.mapTo(&window, apptest::scenePixel(view.width(), view.height(), x, y, z));
    }
    bool inside(const QImage& shot, const QPoint& p)
    {
        const QRect scene(window.glWidget().mapTo(&window, QPoint(0, 0)), window.glWidget().size());
        return scene.contains(p) && shot.rect().contains(p);
    }

    apptest::AppScene app;
    Window& window = app.window;
};

} // namespace

TEST_F(SceneFitGuiTest, selectorItemAndBoxPlotShowWholeAtEverySize)
{
    ASSERT_TRUE(apptest::showExposed(window));
    for (const QSize size : { QSize(400, 300), QSize(400, 600), QSize(1920, 400) }) {
        SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
        window.resize(size);
        ASSERT_TRUE(apptest::waitUntil([&] { return window.size() == size; }, 5000))
            << "the window is " << window.width() << " x " << window.height();

        window.setPlayMode(false);
        QImage shot = still();
        // The current item (Triad, row 0): its box from x 70 to 90 and y 40.5 to 50.5 in front.
        const float top = ChordColumn::rowY(0);
        for (const QPoint& corner : { at(70.5f, top + 0.5f, 3), at(89.5f, top + 9.5f, 3) })
            EXPECT_TRUE(inside(shot, corner))
                << "the item is cut off at " << corner.x() << "," << corner.y();
        const QColor item = shot.pixelColor(at(86.0f, top + 8.0f, 3));
        EXPECT_TRUE(item.red() > 200 && item.green() > 200 && item.blue() > 200)
            << "the selected item is not white: " << item.name().toStdString();

        window.setPlayMode(true);
        shot = still();
        // The plot's 7 x 7 boxes from x -95 to -64 and y -40 to -9.
        for (const QPoint& corner : { at(-95.0f, -40.0f, 0), at(-64.0f, -9.0f, 10) })
            EXPECT_TRUE(inside(shot, corner))
                << "the box plot is cut off at " << corner.x() << "," << corner.y();
        int lit = 0;
        const QPoint a = at(-94.0f, -10.0f, 1), b = at(-65.0f, -39.0f, 1);
        for (int y = a.y(); y <= b.y(); ++y)
            for (int x = a.x(); x <= b.x(); ++x)
                lit += inside(shot, QPoint(x, y)) && (shot.pixel(x, y) & 0xffffff) != 0;
        EXPECT_GT(lit, (b.x() - a.x()) * (b.y() - a.y()) / 2) << "the box plot is not drawn";

        // The pad grid stays square: the base is as wide as it is high on the screen.
        const QPoint lowerLeft = at(-57.5f, -57.5f, 0), upperRight = at(57.5f, 57.5f, 0);
        EXPECT_NEAR(upperRight.x() - lowerLeft.x(), lowerLeft.y() - upperRight.y(), 2);
    }
}
