// A pad emptied while another is held loses its suggestion glow at once (Delete, Control with a
// pad key, a pad set loaded), and releasing the held pad afterwards leaves no green anywhere on
// the screen.
#include "app/Window.h"

#include "AppTestScene.h"
#include "AppTestSupport.h"
#include "TestChords.h"
#include "TestKeyState.h"

#include <QFile>
#include <QKeyEvent>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

class EmptiedPadGuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetKeyState();
        ASSERT_TRUE(apptest::showExposed(window));
    }
    void TearDown() override { resetKeyState(); }

    void key(bool press, int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        apptest::sendKey(window, press, k, modifiers);
    }
    // Pads 0-3: I, IV, V and VI. Holding I suggests the other three in the tonal table.
    void fill()
    {
        app.pads.clearAll();
        for (Chord chord : { chordOf({ 1, 3, 5 }, 4, "I"), chordOf({ 4, 6, 8 }, 4, "IV"),
                 chordOf({ 5, 7, 9 }, 4, "V"), chordOf({ 6, 8, 10 }, 4, "VI") })
            app.pads.addChord(chord);
    }
    PadObject::State state(int pad)
    {
        return app.pads.padControllerObject().pad(pad).padObject.state;
    }
    // Pixels clearly green in the window a few ticks on, once the scene is still unless a pad is
    // held (its pulse never stops).
    int greenPixels(bool held)
    {
        GLWidget& view = window.glWidget();
        const unsigned long ticks = view.tickCount();
        apptest::waitUntil(
            [&] { return view.tickCount() >= ticks + 3 && (held || !view.needsFrame()); }, 5000);
        const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
        int green = 0;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2) {
                const QColor c = shot.pixelColor(x, y);
                green += c.green() > c.red() + 40 && c.green() > c.blue() + 40 ? 1 : 0;
            }
        return green;
    }

    apptest::AppScene app;
    Window& window = app.window;
};

} // namespace

TEST_F(EmptiedPadGuiTest, anEmptiedPadLosesItsGlowAndTheReleaseLeavesNoGreen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A pad set of one record: pad 1 empty, the others untouched.
    const QString oneEmpty = dir.filePath("one-empty.xml");
    QFile file(oneEmpty);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<?xml version="1.0"?>
<PadController><Pad id="1" inputNote="37"><Chord octave="4" label=""><ScaleValues/></Chord></Pad>
</PadController>)");
    file.close();

    struct Case {
        const char* name;
        std::vector<int> emptied;
        std::function<void()> empty;
    };
    const Case cases[] = {
        { "Delete", { 1, 2, 3 }, [&] { key(true, Qt::Key_Delete), key(false, Qt::Key_Delete); } },
        { "Control and a pad key", { 1 },
            [&] {
                key(true, Qt::Key_V, Qt::ControlModifier);
                key(false, Qt::Key_V, Qt::ControlModifier);
            } },
        { "a pad set loaded", { 1 }, [&] { ASSERT_TRUE(window.openPadSet(oneEmpty)); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill();
        key(true, Qt::Key_C);
        ASSERT_EQ(state(0), PadObject::HIT);
        for (int pad : { 1, 2, 3 })
            ASSERT_EQ(state(pad), PadObject::SUGGEST) << "pad " << pad;
        ASSERT_GT(greenPixels(true), 100) << "no glow to lose";
        c.empty();
        for (int pad : c.emptied)
            EXPECT_NE(state(pad), PadObject::SUGGEST) << "the emptied pad " << pad << " glows";
        EXPECT_EQ(state(0), PadObject::HIT) << "the held pad keeps its light";
        key(false, Qt::Key_C);
        for (int pad = 0; pad < 16; ++pad)
            EXPECT_NE(state(pad), PadObject::SUGGEST) << "pad " << pad;
        EXPECT_EQ(greenPixels(false), 0) << "green left on the screen";
    }
}
