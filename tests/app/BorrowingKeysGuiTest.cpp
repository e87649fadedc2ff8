// Borrowed chords from the keys of the real window: O and Shift+O step the selector's source mode
// while it is shown, the heading over the selector (on screen too) and the status line name the
// mode borrowed from, a held audition follows, Control+Return and Insert put the source mode's
// chords on pads with their mode and "(Minor)" after the label, and those pads keep their notes
// across mode changes while the key moves them.
#include "app/Window.h"

#include "AppTestScene.h"
#include "AppTestSupport.h"
#include "TestKeyState.h"
#include "key/KeyState.h"
#include "pad/controller/PadController.h"
#include "pad/midi/MidiRemapper.h"
#include "select/ChordSelector.h"
#include "util/StatusLine.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

using apptest::Key;
const Key O { Qt::Key_O };
const Key SHIFT_O { Qt::Key_O, Qt::ShiftModifier };
const Key RETURN { Qt::Key_Return };
const Key CONTROL_RETURN { Qt::Key_Return, Qt::ControlModifier };

// The scene's pads, selector and key label hear of key and mode changes, as start-up has them.
class BorrowingKeys : public apptest::KeysOnScene {
protected:
    void SetUp() override
    {
        KeysOnScene::SetUp();
        keyStateForwarder().targets = { &app.pads, &app.selector, &app.keyLabel };
    }
    void TearDown() override
    {
        keyStateForwarder().targets.clear();
        KeysOnScene::TearDown();
    }

    void tap(Key k)
    {
        press(k);
        release(k);
    }
    std::string borrowing() const { return app.window.status().field(StatusLine::BORROWING); }
    const PadData& pad(unsigned int id) { return app.pads.remapper().padData(id); }
    std::string shownLabel(unsigned int id)
    {
        return app.pads.padControllerObject().pad(static_cast<int>(id)).labelText.text();
    }
    // What pressing and releasing a pad's key sends.
    std::vector<Bytes> play(unsigned int id)
    {
        sent.clear();
        tap({ Window::keyOfPad(static_cast<int>(id)) });
        return sent;
    }
};

using apptest::struck;

} // namespace

// O and Shift+O, also on auto-repeat, step the source mode from C major through the other eight
// and back; the heading, the status line and the held audition follow. Control+O does not step.
TEST_F(BorrowingKeys, oStepsTheSourceModeAndTheHeadingStatusAndAuditionFollow)
{
    struct Step {
        Key key;
        const char* mode;
        std::vector<int> sounding;
    };
    const Step steps[] = {
        { O, "Minor", { 60, 63, 67 } },
        { { Qt::Key_O, Qt::NoModifier, true }, "Minor(H)", { 60, 63, 67 } },
        { O, "Lydian", { 60, 64, 67 } },
        { O, "Dorian", { 60, 63, 67 } },
        { O, "Phrygian", { 60, 63, 67 } },
        { O, "Mixolydian", { 60, 64, 67 } },
        { O, "Locrian", { 60, 63, 66 } },
        { O, "Minor(M)", { 60, 63, 67 } },
        { O, "", { 60, 64, 67 } },
        { SHIFT_O, "Minor(M)", { 60, 63, 67 } },
        { { Qt::Key_O, Qt::ShiftModifier, true }, "Locrian", { 60, 63, 66 } },
        { { Qt::Key_O, Qt::ControlModifier }, "Locrian", { 60, 63, 66 } },
    };
    EXPECT_EQ(borrowing(), "");
    EXPECT_EQ(app.selector.heading().text(), "");
    press(RETURN);
    for (const Step& s : steps) {
        press(s.key);
        release(s.key);
        const std::string mode = s.mode;
        EXPECT_EQ(borrowing(), mode.empty() ? "" : "Borrowing from " + mode) << s.mode;
        EXPECT_EQ(app.selector.heading().text(), mode.empty() ? "" : "from " + mode);
        EXPECT_EQ(soundingNotes(), s.sounding) << s.mode;
    }
    EXPECT_EQ(app.window.status().text(),
        std::string("Edit") + StatusLine::SEPARATOR + "Borrowing from Locrian");
    release(RETURN);
    EXPECT_TRUE(soundingNotes().empty());
    app.pads.remapper().sync();
    EXPECT_TRUE(app.pads.remapper().noteTracker().silent());

    // The current mode becoming the source borrows nothing, and the next one borrows again.
    for (int i = 0; i < 7; ++i)
        tap({ Qt::Key_BracketRight });
    ASSERT_EQ(KeyState::INSTANCE()->mode()->name(), LOCRIAN);
    EXPECT_EQ(borrowing(), "");
    EXPECT_EQ(app.selector.heading().text(), "");
    tap({ Qt::Key_BracketLeft });
    EXPECT_EQ(borrowing(), "Borrowing from Locrian");
    EXPECT_EQ(app.selector.heading().text(), "from Locrian");
    EXPECT_EQ(app.keyLabel.modeLabel().text(), "Mode: Mixolydian");

    // Once the selector has slid out, O does nothing until edit mode is back.
    ASSERT_TRUE(apptest::showExposed(app.window));
    tap({ Qt::Key_Space });
    ASSERT_TRUE(apptest::waitUntil([&] { return !app.selector.visible(); }, 10000));
    tap(O);
    EXPECT_EQ(app.selector.borrowedMode(), LOCRIAN);
    tap({ Qt::Key_Space });
    tap(O);
    EXPECT_EQ(app.selector.borrowedMode(), MINOR_M);
}

// Control+Return and Insert while borrowing from Minor in C major: the pads hold the minor's
// chords with their mode and show "VII (Minor)"; a mode change leaves them as they are, a key
// change moves them. Back on the current mode, pads take chords that follow it.
TEST_F(BorrowingKeys, assignedChordsKeepTheirModeAndSayItInTheirLabel)
{
    tap(O);
    for (int i = 0; i < 6; ++i)
        tap({ Qt::Key_Down });
    tap(CONTROL_RETURN);
    EXPECT_EQ(pad(0).chord().label(), "VII (Minor)");
    EXPECT_EQ(pad(0).chord().mode(), MINOR);
    EXPECT_EQ(shownLabel(0), "VII (Minor)");
    EXPECT_EQ(play(0), struck({ 70, 74, 77 }));

    tap({ Qt::Key_Right }); // Seventh, row 6
    tap({ Qt::Key_Insert });
    const char* const sevenths[]
        = { "i 7", "ii \u00F87", "III maj7", "iv 7", "v 7", "VI maj7", "VII 7", "i 7" };
    for (unsigned int i = 0; i < 8; ++i) {
        EXPECT_EQ(pad(1 + i).chord().label(), std::string(sevenths[i]) + " (Minor)");
        EXPECT_EQ(shownLabel(1 + i), std::string(sevenths[i]) + " (Minor)");
        EXPECT_EQ(pad(1 + i).chord().mode(), MINOR);
    }
    // iv 7 of C minor: F Ab C Eb.
    EXPECT_EQ(play(4), struck({ 65, 68, 72, 75 }));

    // Back on the current mode (Shift+O), then Control+Return: a chord that follows the mode.
    tap(SHIFT_O);
    tap(CONTROL_RETURN);
    EXPECT_EQ(pad(9).chord().label(), "vii \u00F87");
    EXPECT_FALSE(pad(9).chord().mode());
    EXPECT_EQ(play(9), struck({ 71, 74, 77, 81 }));

    // Dorian: the borrowed pads keep their notes, the other one follows; D: all move up a tone.
    for (int i = 0; i < 4; ++i)
        tap({ Qt::Key_BracketRight });
    ASSERT_EQ(KeyState::INSTANCE()->mode()->name(), DORIAN);
    EXPECT_EQ(play(0), struck({ 70, 74, 77 }));
    EXPECT_EQ(play(4), struck({ 65, 68, 72, 75 }));
    EXPECT_EQ(play(9), struck({ 70, 74, 77, 81 }));
    EXPECT_EQ(shownLabel(0), "VII (Minor)");
    tap({ Qt::Key_Equal });
    tap({ Qt::Key_Equal });
    EXPECT_EQ(play(0), struck({ 72, 76, 79 }));
    EXPECT_EQ(play(4), struck({ 67, 70, 74, 77 }));
    EXPECT_EQ(play(9), struck({ 72, 76, 79, 83 }));
    EXPECT_EQ(pad(0).chord().mode(), MINOR);
}

// The heading is drawn above the column's title while borrowing, and gone once it is not.
TEST_F(BorrowingKeys, theHeadingShowsOnScreen)
{
    ASSERT_TRUE(apptest::showExposed(app.window));
    GLWidget& view = app.window.glWidget();
    const auto ink = [&] {
        const QImage shot = apptest::grabAtRest(app.window);
        const QPoint a = view.mapTo(
            &app.window, apptest::scenePixel(view.width(), view.height(), 70.0f, 65.0f, 1.0f));
        const QPoint b = view.mapTo(
            &app.window, apptest::scenePixel(view.width(), view.height(), 95.0f, 61.0f, 1.0f));
        int bright = 0;
        for (int y = a.y(); y <= b.y(); ++y)
            for (int x = a.x(); x <= b.x(); ++x)
                bright += shot.pixelColor(x, y).lightness() > 100;
        return bright;
    };
    EXPECT_LT(ink(), 3) << "ink above the selector while nothing is borrowed";
    tap(O);
    tap(O);
    tap(O);
    tap(O);
    tap(O);
    tap(O); // Mixolydian, the longest name
    EXPECT_GT(ink(), 40) << "no heading drawn";
    tap(O);
    tap(O);
    tap(O);
    EXPECT_LT(ink(), 3) << "the heading stays";
}
