// The chord selector's keys on the real window: browsing, octave, audition from the press of
// Return to its release, assignment to the empty pads, and the selector's slide on the mode
// switch, with the pixels of the shown window read back from the X server.
#include "app/Window.h"

#include "AppTestScene.h"
#include "AppTestSupport.h"
#include "TestChords.h"
#include "TestKeyState.h"
#include "key/KeyState.h"
#include "midi/MidiEngine.h"
#include "midi/NoteTracker.h"
#include "music/Chord.h"
#include "pad/controller/PadController.h"
#include "pad/midi/MidiRemapper.h"
#include "select/ChordSelector.h"

#include <QKeyEvent>
#include <QScreen>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

using apptest::Key;
const Key UP { Qt::Key_Up };
const Key DOWN { Qt::Key_Down };
const Key LEFT { Qt::Key_Left };
const Key RIGHT { Qt::Key_Right };
const Key COMMA { Qt::Key_Comma };
const Key PERIOD { Qt::Key_Period };
Key repeated(Key k)
{
    k.autoRepeat = true;
    return k;
}

// The program's scene on an engine that opens no port and records its sends.
class SelectorWindow : public apptest::KeysOnScene {
protected:
    SelectorWindow()
        : pads(app.pads)
        , selector(app.selector)
        , window(app.window)
    {
    }

    std::vector<Bytes> take()
    {
        std::vector<Bytes> out;
        out.swap(sent);
        return out;
    }
    std::string padLabel(unsigned int pad)
    {
        return pads.padControllerObject().pad(static_cast<int>(pad)).labelText.text();
    }
    const Chord& padChord(unsigned int pad) { return pads.remapper().padData(pad).chord(); }
    std::string selected()
    {
        return selector.currentColumn()->title() + " " + selector.currentChord()->label();
    }
    // Processes events until the slide-out has ended, bounded.
    bool slideEnds()
    {
        return apptest::waitUntil([&] { return !selector.visible(); }, 10000);
    }

    PadController& pads;
    ChordSelector& selector;
    Window& window;
};

using apptest::grabAtRest;

} // namespace

TEST_F(SelectorWindow, arrowsBrowseAndCommaAndPeriodSetTheOctaveAlsoOnAutoRepeat)
{
    struct Step {
        Key key;
        const char* selected;
        unsigned int octave;
    };
    const Step steps[] = {
        { DOWN, "Triad ii", 4 },
        { repeated(DOWN), "Triad iii", 4 },
        { RIGHT, "Seventh iii 7", 4 },
        { repeated(RIGHT), "Fourth III 4", 4 },
        { RIGHT, "Note iii", 4 },
        { LEFT, "Fourth III 4", 4 },
        { UP, "Fourth II 4", 4 },
        { repeated(UP), "Fourth I 4", 4 },
        { UP, "Fourth I 4", 4 },
        { PERIOD, "Fourth I 4", 5 },
        { repeated(PERIOD), "Fourth I 4", 6 },
        { PERIOD, "Fourth I 4", 7 },
        { PERIOD, "Fourth I 4", 7 },
        { COMMA, "Fourth I 4", 6 },
        { repeated(LEFT), "Seventh I maj7", 6 },
    };
    for (const Step& s : steps) {
        press(s.key);
        release(s.key);
        EXPECT_EQ(selected(), s.selected) << "key " << s.key.key << " repeat " << s.key.autoRepeat;
        EXPECT_EQ(selector.octave(), s.octave);
    }
    EXPECT_EQ(selector.currentColumn()->selectedIndex(), 7u);
    EXPECT_EQ(selector.currentChord()->octave(), 7) << "row 7 an octave above 6";
    EXPECT_TRUE(take().empty()) << "browsing sends nothing";
}

TEST_F(SelectorWindow, returnAuditionsFromItsPressToItsRelease)
{
    const std::vector<Bytes> ons = { { 0x90, 60, 100 }, { 0x90, 64, 100 }, { 0x90, 67, 100 } };
    const std::vector<Bytes> offs = { { 0x80, 60, 0 }, { 0x80, 64, 0 }, { 0x80, 67, 0 } };
    for (int key : { Qt::Key_Return, Qt::Key_Enter }) {
        press({ key });
        EXPECT_EQ(take(), ons) << key;
        EXPECT_EQ(selector.currentColumn()->cursor().color(), ChordColumn::PLAY_COLOR);
        press({ key, Qt::NoModifier, true });
        release({ key, Qt::NoModifier, true });
        EXPECT_TRUE(take().empty()) << key << ": auto-repeat neither plays again nor stops";
        release({ key });
        EXPECT_EQ(take(), offs) << key;
        EXPECT_EQ(selector.currentColumn()->cursor().color(), ChordColumn::IDLE_COLOR);
    }
    // Control with Shift fails the Control test: an audition.
    press({ Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier });
    EXPECT_EQ(take(), ons);
    EXPECT_TRUE(padChord(0).empty());
    release({ Qt::Key_Return });
    EXPECT_EQ(take(), offs);
    // Releasing Return after Control+Return stops an audition that does not sound: nothing.
    press({ Qt::Key_Return, Qt::ControlModifier });
    release({ Qt::Key_Return, Qt::ControlModifier });
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(pads.remapper().noteTracker().silent());
}

// Held Control+Return assigns again on every auto-repeat, each time to the next empty pad; the
// pads' labels in the scene follow, on screen too.
TEST_F(SelectorWindow, controlReturnOnAutoRepeatFillsTheNextEmptyPadEachTime)
{
    Chord taken = chordOf({ 5 }, 3, "v");
    pads.addChord(taken); // pad 0
    pads.addChord(taken); // pad 1
    pads.clearPad(0);
    ASSERT_TRUE(apptest::showExposed(window));
    press(RIGHT);
    press(DOWN); // Seventh II 7

    const Key control { Qt::Key_Return, Qt::ControlModifier };
    press(control);
    const unsigned int expected[] = { 0, 2, 3, 4, 5 };
    for (int i = 0; i < 4; ++i)
        press({ Qt::Key_Return, Qt::ControlModifier, true });
    release(control);
    for (unsigned int pad : expected) {
        EXPECT_EQ(padChord(pad).scaleValues(), (std::vector<int> { 2, 4, 6, 8 })) << pad;
        EXPECT_EQ(padChord(pad).octave(), 4) << pad;
        EXPECT_EQ(padChord(pad).label(), "ii 7") << pad;
        EXPECT_EQ(padLabel(pad), "ii 7") << pad;
    }
    EXPECT_EQ(padLabel(1), "v");
    EXPECT_EQ(padChord(1).scaleValues(), (std::vector<int> { 5 }));
    EXPECT_TRUE(padChord(6).empty());
    EXPECT_EQ(padLabel(6), "empty");
    EXPECT_TRUE(take().empty()) << "assigning sounds nothing";

    // On screen: the glyph pixels (darker than the pad) of each pad's label and name, about the
    // same for the same label.
    const QImage shot = grabAtRest(window);
    GLWidget& view = window.glWidget();
    const auto ink = [&](unsigned int pad) {
        const float x0 = 25.0f * static_cast<float>(pad % 4) - 47.5f;
        const float y0 = 25.0f * static_cast<float>(pad / 4) - 47.5f;
        const QPoint a = view.mapTo(
            &window, apptest::scenePixel(view.width(), view.height(), x0 + 1, y0 + 12, 3));
        const QPoint b = view.mapTo(
            &window, apptest::scenePixel(view.width(), view.height(), x0 + 19, y0 + 1, 3));
        int dark = 0;
        for (int y = a.y(); y <= b.y(); ++y)
            for (int x = a.x(); x <= b.x(); ++x)
                dark += shot.pixelColor(x, y).lightness() < 170;
        return dark;
    };
    const int seventh = ink(0);
    const int empty = ink(6);
    ASSERT_GT(seventh, 10) << "no label drawn on pad 0";
    ASSERT_GT(empty, 10) << "no label drawn on pad 6";
    for (unsigned int pad : expected)
        EXPECT_NEAR(ink(pad), seventh, seventh / 5) << pad;
    EXPECT_NEAR(ink(7), empty, empty / 5);
    EXPECT_GT(std::abs(seventh - empty), std::min(seventh, empty) / 4)
        << "ii 7 and empty look alike: " << seventh << " and " << empty;
    EXPECT_GT(std::abs(ink(1) - seventh), std::min(ink(1), seventh) / 4) << "v and II 7 alike";
}

TEST_F(SelectorWindow, insertWithElevenPadsTakenFillsFiveAndDropsThree)
{
    Chord taken = chordOf({ 2 }, 4, "x");
    for (unsigned int pad = 0; pad < 16; ++pad)
        pads.addChord(taken);
    const unsigned int empty[] = { 2, 5, 9, 14, 15 };
    for (unsigned int pad : empty)
        pads.clearPad(pad);
    press({ Qt::Key_Insert });
    const char* labels[] = { "I", "ii", "iii", "IV", "V" };
    for (unsigned int i = 0; i < 5; ++i) {
        EXPECT_EQ(padChord(empty[i]).label(), labels[i]) << empty[i];
        EXPECT_EQ(padChord(empty[i]).scaleValues().front(), static_cast<int>(i) + 1) << empty[i];
        EXPECT_EQ(padLabel(empty[i]), labels[i]) << empty[i];
    }
    for (unsigned int pad = 0; pad < 16; ++pad) {
        if (pad != 2 && pad != 5 && pad != 9 && pad != 14 && pad != 15) {
            EXPECT_EQ(padChord(pad).label(), "x") << pad;
        }
    }

    // Every pad taken: Insert and Control+Return change nothing.
    press({ Qt::Key_Insert, Qt::NoModifier, true });
    press({ Qt::Key_Return, Qt::ControlModifier });
    EXPECT_EQ(padLabel(15), "V");
    EXPECT_TRUE(take().empty());
}

// Space: the selector keeps its keys while it slides out, then ignores them until edit mode is
// back; a Return released after the slide still ends the audition.
TEST_F(SelectorWindow, keysActUntilTheSlideOutEndsAndReturnsReleaseStillStops)
{
    ASSERT_TRUE(apptest::showExposed(window));
    press({ Qt::Key_Space });
    ASSERT_TRUE(KeyState::INSTANCE()->playMode());
    ASSERT_TRUE(selector.visible());
    press(DOWN);
    EXPECT_EQ(selected(), "Triad ii") << "sliding out, still browsing";
    press({ Qt::Key_Return });
    EXPECT_EQ(take().size(), 3u) << "sliding out, still auditioning";

    ASSERT_TRUE(slideEnds());
    const struct {
        Key key;
        const char* name;
    } ignored[] = { { DOWN, "down" }, { RIGHT, "right" }, { PERIOD, "period" },
        { { Qt::Key_Insert }, "insert" }, { { Qt::Key_Return, Qt::ControlModifier }, "assign" } };
    for (const auto& k : ignored) {
        press(k.key);
        EXPECT_EQ(selected(), "Triad ii") << k.name;
        EXPECT_EQ(selector.octave(), 4u) << k.name;
        EXPECT_TRUE(padChord(0).empty()) << k.name;
    }
    release({ Qt::Key_Return });
    const std::vector<Bytes> offs = { { 0x80, 62, 0 }, { 0x80, 65, 0 }, { 0x80, 69, 0 } };
    EXPECT_EQ(take(), offs) << "the audition outlived the slide";
    press({ Qt::Key_Return });
    EXPECT_TRUE(take().empty()) << "no audition while hidden";
    release({ Qt::Key_Return });

    press({ Qt::Key_Space });
    EXPECT_FALSE(KeyState::INSTANCE()->playMode());
    EXPECT_TRUE(selector.visible());
    press(DOWN);
    EXPECT_EQ(selected(), "Triad iii");
    EXPECT_TRUE(pads.remapper().noteTracker().silent());
}

// The real window as the X server shows it: in edit mode the current column with its white
// selected row and the red cursor of a held Return; after the slide in play mode, nothing there.
TEST_F(SelectorWindow, columnOnScreenInEditModeAndGoneAfterTheSlide)
{
    ASSERT_TRUE(apptest::showExposed(window));
    press(DOWN);
    press({ Qt::Key_Return });
    GLWidget& view = window.glWidget();
    const auto grab = [&] { return grabAtRest(window); };
    const auto at = [&](const QImage& shot, float x, float y, float z) {
        return shot.pixelColor(
            view.mapTo(&window, apptest::scenePixel(view.width(), view.height(), x, y, z)));
    };
    const auto rowPoint = [](unsigned int r) { return ChordColumn::rowY(r) + 8.0f; };

    QImage shot = grab();
    const QColor selectedRow = at(shot, 87, rowPoint(1), 3);
    EXPECT_GT(selectedRow.lightness(), 230) << selectedRow.name().toStdString();
    for (unsigned int r : { 0u, 2u, 7u }) {
        const QColor c = at(shot, 87, rowPoint(r), 3);
        EXPECT_TRUE(apptest::isGrey(c, 60, 225)) << r << ": " << c.name().toStdString();
    }
    const QColor cursor = at(shot, 90.5f, ChordColumn::rowY(1) + 5, 3);
    EXPECT_TRUE(apptest::isRed(cursor)) << cursor.name().toStdString();
    int titleInk = 0;
    for (float x = 70; x < 90; x += 0.25f)
        for (float y = 54.5f; y < 59; y += 0.25f)
            titleInk += at(shot, x, y, 1).lightness() > 200;
    EXPECT_GT(titleInk, 20) << "the title Triad";

    release({ Qt::Key_Return });
    press({ Qt::Key_Space });
    ASSERT_TRUE(slideEnds());
    shot = grab();
    for (unsigned int r = 0; r < 8; ++r)
        EXPECT_EQ(at(shot, 80, rowPoint(r), 3), QColor(0, 0, 0)) << r;
    EXPECT_EQ(at(shot, 90.5f, ChordColumn::rowY(1) + 5, 3), QColor(0, 0, 0));
}

// Frames follow the selector: none at rest, a frame or two for a suggestion lit or put out on
// another thread (as the suggestor does on the MIDI path), one a tick while it slides, none once
// hidden.
TEST_F(SelectorWindow, framesAreDrawnOnlyWhileTheSelectorChangesOrSlides)
{
    ASSERT_TRUE(apptest::showExposed(window));
    GLWidget& view = window.glWidget();
    const auto at = [&](const QImage& shot, unsigned int row) {
        return shot.pixelColor(view.mapTo(&window,
            apptest::scenePixel(view.width(), view.height(), 87, ChordColumn::rowY(row) + 8, 3)));
    };
    const auto ticksGoBy = [&](unsigned long n) {
        const unsigned long start = view.tickCount();
        return apptest::waitUntil([&] { return view.tickCount() >= start + n; }, 5000);
    };
    const auto suggest
        = [&](float strength) { selector.currentColumn()->item(3).suggest(strength); };

    grabAtRest(window);
    unsigned long frames = view.frameCount();
    ASSERT_TRUE(ticksGoBy(5));
    EXPECT_EQ(view.frameCount(), frames) << "frames drawn at rest";

    suggest(1.0f);
    EXPECT_TRUE(apptest::waitUntil([&] { return view.frameCount() > frames; }, 3000));
    QImage shot = grabAtRest(window);
    EXPECT_GT(at(shot, 3).green(), at(shot, 3).red() + 60) << at(shot, 3).name().toStdString();
    EXPECT_LE(view.frameCount() - frames, 2u) << "a suggestion costs a frame or two";

    frames = view.frameCount();
    suggest(0.0f);
    shot = grabAtRest(window);
    EXPECT_TRUE(apptest::isGrey(at(shot, 3), 60, 225)) << at(shot, 3).name().toStdString();
    EXPECT_GE(view.frameCount() - frames, 1u);
    EXPECT_LE(view.frameCount() - frames, 2u);

    frames = view.frameCount();
    press({ Qt::Key_Space });
    ASSERT_TRUE(apptest::waitUntil([&] { return !selector.visible(); }, 10000));
    // 30 % of the way a frame: within one unit of the 50 after 11 frames.
    EXPECT_GE(view.frameCount() - frames, 10u) << "the slide-out's frames";
    EXPECT_LE(view.frameCount() - frames, 13u);
    // The box plot slides in meanwhile; then everything rests.
    shot = grabAtRest(window);
    EXPECT_EQ(at(shot, 3), QColor(0, 0, 0));
    frames = view.frameCount();
    ASSERT_TRUE(ticksGoBy(5));
    EXPECT_EQ(view.frameCount(), frames) << "a hidden selector costs no frames";
}
