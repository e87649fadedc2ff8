// Voice leading on real JACK ports with the real window: chords hit on a controller port and on
// the computer keyboard, heard on a synthesiser port. I IV V I moves as a keyboard player's hands
// do; and through overlaps, key and mode changes while pads are held and the switch turned on and
// off while they are held, the synthesiser hears exactly what the held pads sounded, and nothing
// once they are released.
#include "app/Window.h"

#include "AppTestScene.h"
#include "AppTestSupport.h"
#include "JackMidiFixture.h"
#include "JackTestServer.h"
#include "TestChords.h"
#include "TestKeyState.h"
#include "key/KeyState.h"
#include "midi/NoteTracker.h"
#include "music/VoiceLeader.h"
#include "pad/controller/PadController.h"
#include "pad/midi/MidiRemapper.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = JackMidiFixture::Bytes;

void key(Window& window, bool press, int k)
{
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, k, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
}

class VoiceLeadingOnJack : public ::testing::Test {
protected:
    void SetUp() override
    {
        PALLOMEX_REQUIRE_JACK();
        resetKeyState();
        jack = std::make_unique<JackMidiFixture>();
        app = std::make_unique<apptest::AppScene>();
        app->engine.initialize();
        keyStateForwarder().targets = { &app->pads };
        for (Chord chord : { chordOf({ 1, 3, 5 }, 4, "I"), chordOf({ 4, 6, 8 }, 4, "IV"),
                 chordOf({ 5, 7, 9 }, 4, "V"), chordOf({ 2, 4, 6, 8 }, 3, "ii 7") })
            app->pads.addChord(chord);
        ASSERT_TRUE(jack->warmUp()) << "the synthesiser port hears nothing from the engine";
    }
    void TearDown() override
    {
        keyStateForwarder().targets.clear();
        if (app)
            app->engine.closeInput();
        app.reset();
        jack.reset();
        resetKeyState();
    }

    std::unique_ptr<JackMidiFixture> jack;
    std::unique_ptr<apptest::AppScene> app;
};

std::vector<Bytes> notes(unsigned char status, unsigned char velocity, std::vector<int> list)
{
    std::vector<Bytes> out;
    for (int n : list)
        out.push_back({ status, static_cast<unsigned char>(n), velocity });
    return out;
}

} // namespace

// From the controller, each chord hit and released: C E G; C F A (C held, F and A a step or two
// up); D G B (G held); E G C' (G held, D and B a step up).
TEST_F(VoiceLeadingOnJack, OneFourFiveOneMovesAsAPlayersHandsDo)
{
    key(app->window, true, Qt::Key_L);
    const struct {
        unsigned char pad;
        std::vector<int> sounded;
    } steps[] = {
        { 36, { 60, 64, 67 } },
        { 37, { 60, 65, 69 } },
        { 38, { 62, 67, 71 } },
        { 36, { 64, 67, 72 } },
    };
    int total = 0;
    std::vector<int> before;
    for (const auto& step : steps) {
        std::vector<Bytes> heard = notes(0x90, 90, step.sounded);
        for (const Bytes& off : notes(0x80, 40, step.sounded))
            heard.push_back(off);
        EXPECT_EQ(jack->exchange({ { 0x90, step.pad, 90 }, { 0x80, step.pad, 40 } }), heard)
            << "pad note " << int(step.pad);
        if (!before.empty())
            total += VoiceLeader::cost(step.sounded, before);
        before = step.sounded;
    }
    // Every chord in root position moves 15, 6 and 21.
    EXPECT_EQ(total, 3 + 6 + 3);
}

// Controller and keyboard pads held over each other while the key, the mode and the switch
// change: after every step the synthesiser sounds the union of what each held pad's hit sounded
// (its own notes, or led from what the last hit sounded), and nothing at the end.
TEST_F(VoiceLeadingOnJack, EveryNoteTurnedOnIsTurnedOff)
{
    std::map<unsigned int, std::vector<int>> held;
    std::vector<int> last;
    bool leading = false;
    std::map<int, int> sounding;
    const auto hit = [&](unsigned int pad) {
        const std::vector<int>& own = app->pads.remapper().padData(pad).outputNotes();
        std::vector<int> notes(own.begin(), own.end());
        if (leading && !last.empty()) {
            const VoiceLeader::Notes led = VoiceLeader::lead(last, own);
            notes.assign(led.span().begin(), led.span().end());
        }
        held[pad] = notes;
        last = notes;
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<Bytes> controller;
    };
    const auto padKey = [&](unsigned int pad, bool press) {
        return [&, pad, press] {
            key(app->window, press, Window::keyOfPad(static_cast<int>(pad)));
            press ? hit(pad) : (void)held.erase(pad);
        };
    };
    const auto controllerPad = [&](unsigned int pad, bool press) {
        return [&, pad, press] { press ? hit(pad) : (void)held.erase(pad); };
    };
    const auto toggle = [&] {
        key(app->window, true, Qt::Key_L);
        leading = !leading;
    };
    const Step steps[] = {
        { "I from the controller", controllerPad(0, true), { { 0x90, 36, 100 } } },
        { "L on while I is held", toggle, {} },
        { "IV from the keyboard over I", padKey(1, true), {} },
        { "key up, both held", [&] { key(app->window, true, Qt::Key_Plus); }, {} },
        { "V from the controller over both", controllerPad(2, true), { { 0x90, 38, 100 } } },
        { "I released on the controller", controllerPad(0, false), { { 0x80, 36, 0 } } },
        { "next mode, IV and V held", [&] { key(app->window, true, Qt::Key_BracketRight); }, {} },
        { "L off while held", toggle, {} },
        { "ii 7 from the keyboard", padKey(3, true), {} },
        { "IV released", padKey(1, false), {} },
        { "L on", toggle, {} },
        { "I again, from the keyboard", padKey(0, true), {} },
        { "V hit again while held", controllerPad(2, true), { { 0x90, 38, 64 } } },
        { "ii 7 released", padKey(3, false), {} },
        { "key down", [&] { key(app->window, true, Qt::Key_Minus); }, {} },
        { "V released with velocity 0", controllerPad(2, false), { { 0x90, 38, 0 } } },
        { "I released", padKey(0, false), {} },
    };
    for (const Step& step : steps) {
        step.act();
        for (const Bytes& m : jack->exchange(step.controller)) {
            if (m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] > 0)
                EXPECT_EQ(sounding[m[1]]++, 0) << step.what << ": note " << int(m[1]) << " again";
            else if (m.size() == 3 && ((m[0] & 0xF0) == 0x80 || (m[0] & 0xF0) == 0x90))
                sounding[m[1]] = 0;
        }
        std::set<int> expected;
        for (const auto& [pad, notes] : held)
            expected.insert(notes.begin(), notes.end());
        std::set<int> heard;
        for (const auto& [note, on] : sounding)
            if (on > 0)
                heard.insert(note);
        EXPECT_EQ(heard, expected) << step.what;
    }
    EXPECT_TRUE(held.empty());
    app->pads.remapper().sync();
    EXPECT_TRUE(app->pads.remapper().noteTracker().silent());
}
