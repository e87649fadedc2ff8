// The voicing keys on the real window: U and Shift+U step the selector's current item through
// its voicings while the selector is shown, an audition held meanwhile sounds each new voicing and
// leaves nothing sounding, Control+Return and Insert put the chords on pads with their voicings,
// and the pads show the voicing beside the label, on screen too.
#include "app/Window.h"

#include "AppTestScene.h"
#include "AppTestSupport.h"
#include "TestKeyState.h"
#include "key/KeyState.h"
#include "midi/NoteTracker.h"
#include "music/Voicings.h"
#include "pad/controller/PadController.h"
#include "pad/midi/MidiRemapper.h"
#include "select/ChordSelector.h"

#include <QKeyEvent>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

using apptest::Key;
const Key U { Qt::Key_U };
const Key SHIFT_U { Qt::Key_U, Qt::ShiftModifier };
const Key RETURN { Qt::Key_Return };

class VoicingKeys : public apptest::KeysOnScene {
protected:
    std::string itemText()
    {
        ChordColumn& column = *app.selector.currentColumn();
        return column.item(column.selectedIndex()).text();
    }
    PadTextObject& shownPad(unsigned int pad)
    {
        return app.pads.padControllerObject().pad(static_cast<int>(pad));
    }
};

using apptest::grabAtRest;

} // namespace

// U and Shift+U step the current item both ways, wrapping, also on auto-repeat; other items keep
// theirs. A held Return sounds each voicing as it comes, and its release leaves nothing sounding.
TEST_F(VoicingKeys, uStepsTheCurrentItemAndAHeldAuditionFollows)
{
    struct Step {
        Key key;
        const char* text;
        std::vector<int> notes;
    };
    const Step steps[] = {
        { U, "I 1st inv", { 64, 67, 72 } },
        { { Qt::Key_U, Qt::NoModifier, true }, "I 2nd inv", { 67, 72, 76 } },
        { U, "I drop 2", { 52, 60, 67 } },
        { U, "I open", { 60, 67, 76 } },
        { U, "I", { 60, 64, 67 } },
        { SHIFT_U, "I open", { 60, 67, 76 } },
        { { Qt::Key_U, Qt::ShiftModifier, true }, "I drop 2", { 52, 60, 67 } },
        { SHIFT_U, "I 2nd inv", { 67, 72, 76 } },
    };
    press(RETURN);
    EXPECT_EQ(soundingNotes(), (std::vector<int> { 60, 64, 67 }));
    for (const Step& s : steps) {
        press(s.key);
        release(s.key);
        EXPECT_EQ(itemText(), s.text);
        EXPECT_EQ(app.selector.currentChord()->label(), "I");
        EXPECT_EQ(soundingNotes(), s.notes) << s.text;
    }
    release(RETURN);
    EXPECT_TRUE(soundingNotes().empty());
    app.pads.remapper().sync();
    EXPECT_TRUE(app.pads.remapper().noteTracker().silent());

    // Down to II: its own voicing; back up, I's is kept.
    press({ Qt::Key_Down });
    EXPECT_EQ(itemText(), "ii");
    press(U);
    EXPECT_EQ(itemText(), "ii 1st inv");
    press({ Qt::Key_Up });
    EXPECT_EQ(itemText(), "I 2nd inv");
    sent.clear();
    press(U);
    EXPECT_TRUE(sent.empty()) << "stepping without an audition sounds nothing";
}

// Control+Return and Insert assign the chords with their voicings: the pads play them and show
// the voicing's short name beside the label, which stays the chord's own.
TEST_F(VoicingKeys, assignedChordsKeepTheirVoicingAndThePadsShowIt)
{
    press(U); // I 1st inv
    press({ Qt::Key_Return, Qt::ControlModifier });
    press(SHIFT_U); // I
    press({ Qt::Key_Return, Qt::ControlModifier });
    press({ Qt::Key_Down });
    press(SHIFT_U); // II open
    press({ Qt::Key_Insert });
    const struct {
        unsigned int pad;
        const char* label;
        Voicing voicing;
    } expected[] = {
        { 0, "I", Voicing::INV1 },
        { 1, "I", Voicing::ROOT },
        { 2, "I", Voicing::ROOT },
        { 3, "ii", Voicing::OPEN },
        { 4, "iii", Voicing::ROOT },
    };
    for (const auto& e : expected) {
        const PadData& pad = app.pads.remapper().padData(e.pad);
        EXPECT_EQ(pad.chord().label(), e.label) << e.pad;
        EXPECT_EQ(pad.chord().voicing(), e.voicing) << e.pad;
        EXPECT_EQ(pad.outputNotes(), PadData::voicedNotesOf(pad.chord())) << e.pad;
        EXPECT_EQ(shownPad(e.pad).labelText.text(), e.label) << e.pad;
        EXPECT_EQ(shownPad(e.pad).voicingText.text(), Voicings::name(e.voicing)) << e.pad;
    }
    sent.clear();
    press({ Qt::Key_C });
    release({ Qt::Key_C });
    EXPECT_EQ(sent,
        (std::vector<Bytes> { { 0x90, 64, 100 }, { 0x90, 67, 100 }, { 0x90, 72, 100 },
            { 0x80, 64, 100 }, { 0x80, 67, 100 }, { 0x80, 72, 100 } }));

    // On screen, right of where "I" ends: pad 0 shows "1st inv", pad 1 (I alone) the grey pad.
    ASSERT_TRUE(apptest::showExposed(app.window));
    GLWidget& view = app.window.glWidget();
    const QImage shot = grabAtRest(app.window);
    const auto ink = [&](unsigned int pad, float fromX) {
        const float x0 = 25.0f * static_cast<float>(pad % 4) - 47.5f;
        const float y0 = 25.0f * static_cast<float>(pad / 4) - 47.5f;
        const QPoint a = view.mapTo(
            &app.window, apptest::scenePixel(view.width(), view.height(), x0 + fromX, y0 + 12, 3));
        const QPoint b = view.mapTo(
            &app.window, apptest::scenePixel(view.width(), view.height(), x0 + 19, y0 + 1, 3));
        int dark = 0;
        for (int y = a.y(); y <= b.y(); ++y)
            for (int x = a.x(); x <= b.x(); ++x)
                dark += shot.pixelColor(x, y).lightness() < 170;
        return dark;
    };
    EXPECT_GT(ink(0, 4), 10) << "no voicing drawn on pad 0";
    EXPECT_LT(ink(1, 4), 3) << "ink beside pad 1's label";
}

// Once the selector has slid out, U does nothing until edit mode is back.
TEST_F(VoicingKeys, uWorksOnlyWhileTheSelectorIsShown)
{
    ASSERT_TRUE(apptest::showExposed(app.window));
    press({ Qt::Key_Space });
    press(U);
    EXPECT_EQ(itemText(), "I 1st inv") << "still shown while it slides out";
    ASSERT_TRUE(apptest::waitUntil([&] { return !app.selector.visible(); }, 10000));
    press(U);
    press(SHIFT_U);
    EXPECT_EQ(itemText(), "I 1st inv");
    press({ Qt::Key_Space });
    press(U);
    EXPECT_EQ(itemText(), "I 2nd inv");
}
