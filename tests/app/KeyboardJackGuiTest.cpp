// Keyboard pads on the real window reach a real synthesiser port on the test JACK server: the
// chord's note-ons at velocity 100 on the press, the matching note-offs on the release.
#include "app/Window.h"

#include "JackMidiFixture.h"
#include "JackTestServer.h"
#include "TestKeyState.h"
#include "key/KeyState.h"
#include "midi/MidiEngine.h"
#include "music/Chord.h"
#include "pad/controller/PadController.h"
#include "pad/midi/MidiRemapper.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

using Bytes = JackMidiFixture::Bytes;

// sendEvent runs the window's key handler before it returns, so whatever the key triggers there
// has been called by the time the caller listens on the port. The event can therefore live on the
// stack.
void sendKey(Window& window, bool press, int key, bool autoRepeat = false)
{
    QKeyEvent event(
        press ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(&window, &event);
}

} // namespace

TEST(KeyboardOnJack, PadKeysPlayAndReleaseTheChordAtVelocity100)
{
    PALLOMEX_REQUIRE_JACK();
    // The key state is shared by the whole process, and a key left by another test would shift the
    // expected note numbers.
    resetKeyState();

    JackMidiFixture jack;
    MidiEngine engine;
    engine.initialize();
    // Declared before the window, which is given its address, so it is destroyed after it.
    PadController padController(engine);
    Window window;
    window.padController(&padController);

    Chord triad;
    for (unsigned int degree : { 1u, 3u, 5u })
        triad.addScaleValue(degree);
    // In octave 4 degrees 1, 3 and 5 sound as 60, 64 and 67; the fifth below, in octave 3, starts
    // twelve semitones lower, at 48.
    triad.octave(4);
    padController.remapper().setPadChord(0, triad);
    Chord fifth;
    for (unsigned int degree : { 1u, 5u })
        fifth.addScaleValue(degree);
    fifth.octave(3);
    padController.remapper().setPadChord(15, fifth);
    ASSERT_TRUE(jack.warmUp()) << "the synthesiser port hears nothing from the engine";
    // Nothing may be left over from the warm-up, or it would count as heard in the first step.
    ASSERT_TRUE(jack.exchange({}).empty());

    struct Step {
        const char* name;
        int key;
        bool press;
        bool autoRepeat;
        std::vector<Bytes> heard;
    };
    // The order matters: each release relies on the press before it.
    const Step steps[] = {
        { "C pressed", Qt::Key_C, true, false,
            { { 0x90, 60, 100 }, { 0x90, 64, 100 }, { 0x90, 67, 100 } } },
        { "C held (auto-repeat)", Qt::Key_C, true, true, {} },
        { "C auto-repeat release", Qt::Key_C, false, true, {} },
        { "C released", Qt::Key_C, false, false,
            { { 0x80, 60, 100 }, { 0x80, 64, 100 }, { 0x80, 67, 100 } } },
        { "6 pressed", Qt::Key_6, true, false, { { 0x90, 48, 100 }, { 0x90, 55, 100 } } },
        { "6 released", Qt::Key_6, false, false, { { 0x80, 48, 100 }, { 0x80, 55, 100 } } },
        { "V on an empty pad", Qt::Key_V, true, false, {} },
        { "V released", Qt::Key_V, false, false, {} },
    };
    for (const Step& s : steps) {
        sendKey(window, s.press, s.key, s.autoRepeat);
        // Compares order and velocity too; an empty list demands silence.
        EXPECT_EQ(jack.exchange({}), s.heard) << s.name;
    }
}
