// Auditions from the keys of the real window and pads from its pad keys, heard on a real
// synthesiser port of the test JACK server: an audition sharing notes with a held pad, a key
// change during an audition, and Return released after the selector has slid out. In each case
// nothing is left sounding and nothing a held pad holds is cut.
#include "app/Window.h"

#include "AppTestScene.h"
#include "AppTestSupport.h"
#include "JackMidiFixture.h"
#include "JackTestServer.h"
#include "TestChords.h"
#include "TestKeyState.h"
#include "key/KeyState.h"
#include "midi/MidiEngine.h"
#include "midi/NoteTracker.h"
#include "pad/controller/PadController.h"
#include "pad/midi/MidiRemapper.h"
#include "select/ChordSelector.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Bytes = JackMidiFixture::Bytes;

// Builds one three-byte message per note, in the order of the list. That order matters, since the
// steps compare whole vectors: 60, 64, 67 must be heard in that sequence.
std::vector<Bytes> notes(unsigned char status, unsigned char velocity, std::vector<int> list)
{
    std::vector<Bytes> out;
    for (int n : list)
        out.push_back({ status, static_cast<unsigned char>(n), velocity });
    return out;
}
// Keyboard pads play and release at velocity 100; auditions play at 100 and stop at 0.
std::vector<Bytes> padOn(std::vector<int> list)
{
    return notes(0x90, 100, list);
}
// On the same pitch only the release velocity tells a pad's note-off from an audition's: note 60
// ends as 0x80 60 100 for a pad and as 0x80 60 0 for an audition.
std::vector<Bytes> padOff(std::vector<int> list)
{
    return notes(0x80, 100, list);
}
// The same bytes as padOn; the separate name only tells the reader which source a step expects to
// sound.
std::vector<Bytes> auditionOn(std::vector<int> list)
{
    return notes(0x90, 100, list);
}
std::vector<Bytes> auditionOff(std::vector<int> list)
{
    return notes(0x80, 0, list);
}

} // namespace

TEST(ChordSelectorKeysOnJack, auditionsAndPadKeysLeaveNothingSoundingAndCutNothingHeld)
{
    PALLOMEX_REQUIRE_JACK();
    // The key state is shared by the whole process, and the expected notes hold only from a start
    // in C.
    resetKeyState();

    // Declared before the scene, so it is destroyed after it.
    JackMidiFixture jack;
    apptest::AppScene app;
    app.engine.initialize();
    MidiEngine& engine = app.engine;
    PadController& pads = app.pads;
    ChordSelector& selector = app.selector;
    Window& window = app.window;
    keyStateForwarder().targets = { &pads };

    Chord triad = chordOf({ 1, 3, 5 }, 4, "I");
    // Degrees 1, 3, 5 in octave 4 sound as 60, 64, 67 in C and as 61, 65, 68 in C#.
    pads.remapper().setPadChord(0, triad); // key C
    ASSERT_TRUE(apptest::showExposed(window));
    // Without this, the steps that expect silence would pass on a port that hears nothing.
    ASSERT_TRUE(jack.warmUp()) << "the synthesiser port hears nothing from the engine";

    // Returns a closure so that the table can hold key events to be sent later; press and k are
    // copied because the parameters are gone by then. sendEvent returns once the window has
    // handled the event, so the event can live on the stack.
    const auto key = [&](bool press, int k) {
        return [&window, press, k] {
            QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, k, Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &event);
        };
    };
    // Waits for the selector to be gone, so that the next step's Return release arrives after the
    // slide and not during it.
    const auto slideOut = [&] {
        key(true, Qt::Key_Space)();
        EXPECT_TRUE(apptest::waitUntil([&] { return !selector.visible(); }, 10000));
    };
    const auto editMode = [&] {
        key(true, Qt::Key_Space)();
        EXPECT_TRUE(selector.visible());
    };
    // An empty heard list is a check too: the step must send nothing.
    struct Step {
        const char* name;
        std::function<void()> action;
        std::vector<Bytes> heard;
    };
    struct Scenario {
        const char* name;
        std::vector<Step> steps;
    };
    // A shared pitch sounds until its last holder lets go, and that holder's velocity ends it: pad
    // first, then Return, gives 0x80 60 0; the other way round gives 0x80 60 100. Releases name
    // the notes that were started, so after the change to C# Return still ends 60, 64, 67.
    const Scenario scenarios[] = {
        { "audition shares its notes with a held pad",
            { { "pad C held", key(true, Qt::Key_C), padOn({ 60, 64, 67 }) },
                { "Return held on I", key(true, Qt::Key_Return), {} },
                { "pad released", key(false, Qt::Key_C), {} },
                { "Return released", key(false, Qt::Key_Return), auditionOff({ 60, 64, 67 }) },
                { "Return held again", key(true, Qt::Key_Return), auditionOn({ 60, 64, 67 }) },
                { "pad C held", key(true, Qt::Key_C), {} },
                { "Return released", key(false, Qt::Key_Return), {} },
                { "pad released", key(false, Qt::Key_C), padOff({ 60, 64, 67 }) } } },
        { "key change during an audition",
            { { "Return held on I in C", key(true, Qt::Key_Return), auditionOn({ 60, 64, 67 }) },
                { "key up to C#", key(true, Qt::Key_Plus), {} },
                { "pad C held in C#", key(true, Qt::Key_C), padOn({ 61, 65, 68 }) },
                { "Return released", key(false, Qt::Key_Return), auditionOff({ 60, 64, 67 }) },
                { "key down to C", key(true, Qt::Key_Minus), {} },
                { "pad released", key(false, Qt::Key_C), padOff({ 61, 65, 68 }) } } },
        { "Return released after the slide",
            { { "down to II", key(true, Qt::Key_Down), {} },
                { "pad C held", key(true, Qt::Key_C), padOn({ 60, 64, 67 }) },
                { "Return held on II", key(true, Qt::Key_Return), auditionOn({ 62, 65, 69 }) },
                { "Space, slide out", slideOut, {} },
                { "Return released", key(false, Qt::Key_Return), auditionOff({ 62, 65, 69 }) },
                { "pad still held: D up to III", key(true, Qt::Key_Down), {} },
                { "pad released", key(false, Qt::Key_C), padOff({ 60, 64, 67 }) },
                { "Space, edit mode", editMode, {} } } },
        { "Return released after the slide, sharing notes with the pad",
            { { "up to I", key(true, Qt::Key_Up), {} },
                { "Return held on I", key(true, Qt::Key_Return), auditionOn({ 60, 64, 67 }) },
                { "pad C held", key(true, Qt::Key_C), {} }, { "Space, slide out", slideOut, {} },
                { "Return released", key(false, Qt::Key_Return), {} },
                { "pad released", key(false, Qt::Key_C), padOff({ 60, 64, 67 }) },
                { "Space, edit mode", editMode, {} } } },
    };
    // All scenarios share one window, so each must end in C, in edit mode and with no key held.
    // The selection carries over: the third moves it to II and the fourth brings it back to I.
    for (const Scenario& s : scenarios) {
        for (const Step& step : s.steps) {
            step.action();
            // Sends nothing in and collects what the step made the synthesiser hear. A mismatch
            // does not stop the run, so later steps still release their keys.
            EXPECT_EQ(jack.exchange({}), step.heard) << s.name << ": " << step.name;
        }
        // Checks the tracker's own account as well, since a note still counted as held would not
        // show in the messages heard.
        EXPECT_TRUE(pads.remapper().noteTracker().silent()) << s.name;
    }
    // The forwarder outlives this test, while the pads it points to end with the scene.
    keyStateForwarder().targets.clear();
    engine.closeInput();
    resetKeyState();
}
