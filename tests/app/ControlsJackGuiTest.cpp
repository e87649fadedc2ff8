// MIDI control in the real window, on real JACK ports: learning a control from its command key
// and from the MIDI menu's list, moving a bound control to another command, cancelling with
// Escape and F2, forgetting one control from the "Controls" submenu and all of them after the
// question; a program change bound to pad-set-select; learning the pads' notes (F3) with the pad
// asked for outlined; the suggested chord on Z; sustain switched in the menu; --no-controls.
#include "app/Controls.h"
#include "app/ControlsMenu.h"
#include "app/PlayMenu.h"
#include "app/Window.h"

#include "AppTestScene.h"
#include "AppTestSupport.h"
#include "JackMidiFixture.h"
#include "JackTestServer.h"
#include "TestChords.h"
#include "TestKeyState.h"
#include "app/file/PadSetFile.h"
#include "control/ControlsFile.h"
#include "pad/midi/MidiRemapper.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = JackMidiFixture::Bytes;

class ControlsOnJack : public testing::Test {
protected:
    void SetUp() override
    {
        PALLOMEX_REQUIRE_JACK();
        ASSERT_TRUE(home.isValid());
        resetKeyState();
        jack = std::make_unique<JackMidiFixture>();
        app = std::make_unique<apptest::AppScene>();
        app->engine.initialize();
        keyStateForwarder().targets = { &app->pads };
        for (Chord chord : { chordOf({ 1, 3, 5 }, 4, "I"), chordOf({ 2, 4, 6 }, 4, "ii"),
                 chordOf({ 5, 7, 9 }, 4, "V") })
            app->pads.addChord(chord);
        ASSERT_TRUE(jack->warmUp()) << "the synthesiser port hears nothing from the engine";
    }
    void TearDown() override
    {
        controls.reset();
        keyStateForwarder().targets.clear();
        if (app)
            app->engine.closeInput();
        app.reset();
        jack.reset();
        resetKeyState();
    }
    void start(bool on = true)
    {
        controls = std::make_unique<Controls>(app->window, app->pads, on, path());
        controls->load();
        controls->suggestor(&app->suggestor);
        app->window.controls(controls.get());
    }
    std::string path() const { return home.filePath("controls.xml").toStdString(); }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        apptest::sendKey(app->window, true, k, modifiers);
        apptest::sendKey(app->window, false, k, modifiers);
    }
    std::string learnField() const { return app->window.status().field(StatusLine::LEARN); }
    // What the controller sent that reached the synthesiser.
    std::vector<Bytes> send(const std::vector<Bytes>& messages) { return jack->exchange(messages); }
    bool waitFor(const std::function<bool()>& condition)
    {
        return apptest::waitUntil(condition, 5000);
    }
    std::vector<ControlBinding> onDisk() const
    {
        std::vector<ControlBinding> read;
        std::string reason;
        ControlsFile(path()).read(read, reason);
        return read;
    }
    QAction* commandAction(const char* name)
    {
        for (QAction* action : app->window.controlsMenu()->commandsMenu()->actions())
            if (action->text() == QString::fromUtf8(name))
                return action;
        return nullptr;
    }

    QTemporaryDir home;
    std::unique_ptr<JackMidiFixture> jack;
    std::unique_ptr<apptest::AppScene> app;
    std::unique_ptr<Controls> controls;
};

ControlBinding binding(
    ControlCommand command, ControlSource::Type type, unsigned int channel, unsigned int number)
{
    return { { type, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(number) },
        command };
}

// Answers the next modal question box with its button of that role, once it shows.
void answerNextQuestion(QMessageBox::StandardButton answer)
{
    QTimer::singleShot(0, [answer] {
        for (int tries = 0; tries < 500; ++tries) {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box->button(answer)->click();
                return;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    });
}

} // namespace

// F2, then a command key: the key chooses and runs nothing; the next control moved binds, is
// said on the console, and is used from then on, never passed on. From the menu's list, a note
// on another channel; a bound control moved to another command moves. Each change is in the
// file at once.
TEST_F(ControlsOnJack, LearnsFromTheCommandKeyAndFromTheMenu)
{
    start();
    key(Qt::Key_F2);
    EXPECT_EQ(learnField(), "Learn: press a command key, or pick one in the menu");
    key(Qt::Key_Plus);
    EXPECT_EQ(learnField(), "Learn: move a control for Key up");
    EXPECT_EQ(KeyState::INSTANCE()->key(), 0) << "the command key ran while choosing";
    testing::internal::CaptureStdout();
    EXPECT_EQ(send({ { 0xB0, 20, 127 }, { 0xB0, 20, 0 } }), std::vector<Bytes> {});
    ASSERT_TRUE(waitFor([&] { return learnField().empty(); }));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Bound CC 20 on channel 1 to Key up\n");
    EXPECT_EQ(KeyState::INSTANCE()->key(), 0) << "the learned press ran its command";
    EXPECT_EQ(onDisk(),
        std::vector<ControlBinding>({ binding(ControlCommand::KEY_UP, ControlSource::CC, 0, 20) }));
    // Used: pad 0 plays I of C sharp.
    EXPECT_EQ(send({ { 0xB0, 20, 127 }, { 0xB0, 20, 0 }, { 0xB0, 21, 5 } }),
        std::vector<Bytes>({ { 0xB0, 21, 5 } }));
    ASSERT_TRUE(waitFor([] { return KeyState::INSTANCE()->key() == 1; }));
    EXPECT_EQ(send({ { 0x90, 36, 100 }, { 0x80, 36, 0 } }),
        std::vector<Bytes>({ { 0x90, 61, 100 }, { 0x90, 65, 100 }, { 0x90, 68, 100 },
            { 0x80, 61, 0 }, { 0x80, 65, 0 }, { 0x80, 68, 0 } }));

    // From the menu: a note on channel 10 for Key down.
    ASSERT_NE(commandAction("Key down"), nullptr);
    commandAction("Key down")->trigger();
    EXPECT_EQ(learnField(), "Learn: move a control for Key down");
    EXPECT_EQ(send({ { 0x99, 40, 90 }, { 0x89, 40, 0 } }), std::vector<Bytes> {});
    ASSERT_TRUE(waitFor([&] { return controls->bindings().size() == 2; }));
    send({ { 0x99, 40, 90 }, { 0x89, 40, 0 } });
    ASSERT_TRUE(waitFor([] { return KeyState::INSTANCE()->key() == 0; }));

    // CC 20 moves to Next mode; Key up keeps no control.
    commandAction("Next mode")->trigger();
    send({ { 0xB0, 20, 127 } });
    ASSERT_TRUE(waitFor([&] { return learnField().empty(); }));
    send({ { 0xB0, 20, 0 }, { 0xB0, 20, 127 } });
    ASSERT_TRUE(waitFor([] { return KeyState::INSTANCE()->mode()->name() == MINOR; }));
    EXPECT_EQ(KeyState::INSTANCE()->key(), 0);
    EXPECT_EQ(onDisk(),
        std::vector<ControlBinding>({ binding(ControlCommand::KEY_DOWN, ControlSource::NOTE, 9, 40),
            binding(ControlCommand::MODE_NEXT, ControlSource::CC, 0, 20) }));
    // The list holds the commands without a key too.
    for (const char* name : { "Pad set by program", "Learn a control" })
        EXPECT_NE(commandAction(name), nullptr) << name;
}

// Escape cancels at either step, and so does F2 again; the control then passes as before.
// "Controls" lists each binding and forgets the one clicked; "Forget controls" forgets all
// after the question, and only then.
TEST_F(ControlsOnJack, CancelAndForget)
{
    start();
    for (int cancel : { Qt::Key_Escape, Qt::Key_F2 }) {
        key(Qt::Key_F2);
        key(cancel);
        EXPECT_EQ(learnField(), "");
        commandAction("Voice leading")->trigger();
        key(cancel);
        EXPECT_EQ(learnField(), "");
        EXPECT_EQ(send({ { 0xB0, 22, 127 } }), std::vector<Bytes>({ { 0xB0, 22, 127 } }));
        EXPECT_EQ(controls->step(), Controls::Step::OFF);
    }
    EXPECT_TRUE(controls->bindings().empty());

    commandAction("Key up")->trigger();
    send({ { 0xB0, 20, 127 } });
    ASSERT_TRUE(waitFor([&] { return learnField().empty(); }));
    commandAction("All notes off")->trigger();
    send({ { 0xC3, 9 } });
    ASSERT_TRUE(waitFor([&] { return learnField().empty(); }));
    ASSERT_EQ(controls->bindings().size(), 2u);
    QMenu* bound = app->window.controlsMenu()->controlsMenu();
    emit bound->aboutToShow();
    ASSERT_EQ(bound->actions().size(), 2);
    EXPECT_EQ(bound->actions()[0]->text(), "CC 20 on channel 1: Key up");
    EXPECT_EQ(bound->actions()[1]->text(), "program 10 on channel 4: All notes off");
    bound->actions()[0]->trigger();
    EXPECT_EQ(onDisk(),
        std::vector<ControlBinding>(
            { binding(ControlCommand::PANIC, ControlSource::PROGRAM, 3, 9) }));
    ASSERT_TRUE(waitFor([&] {
        return send({ { 0xB0, 20, 0 }, { 0xB0, 20, 127 } }).size() == 2;
    })) << "a forgotten control still used";

    answerNextQuestion(QMessageBox::No);
    app->window.controlsMenu()->forgetAction()->trigger();
    EXPECT_EQ(controls->bindings().size(), 1u);
    answerNextQuestion(QMessageBox::Yes);
    app->window.controlsMenu()->forgetAction()->trigger();
    EXPECT_TRUE(controls->bindings().empty());
    EXPECT_TRUE(onDisk().empty());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path())));
}

// F3 asks for the sixteen pads in order, outlining the pad asked for; a note already taken is
// ignored; Escape cancels and changes nothing. Sixteen distinct notes become the pads' notes,
// and the old ones play nothing.
TEST_F(ControlsOnJack, LearnsThePadsNotes)
{
    start();
    PadControllerObject& grid = app->pads.padControllerObject();
    key(Qt::Key_F3);
    EXPECT_EQ(learnField(), "Hit pad 1 of 16");
    EXPECT_TRUE(grid.pad(0).outlined());
    EXPECT_EQ(
        send({ { 0x90, 60, 100 }, { 0x80, 60, 0 }, { 0x90, 60, 100 } }), std::vector<Bytes> {});
    ASSERT_TRUE(waitFor([&] { return learnField() == "Hit pad 2 of 16"; }));
    EXPECT_FALSE(grid.pad(0).outlined());
    EXPECT_TRUE(grid.pad(1).outlined());
    key(Qt::Key_Escape);
    EXPECT_EQ(learnField(), "");
    EXPECT_FALSE(grid.pad(1).outlined());
    EXPECT_EQ(app->pads.remapper().padData(0).inputNote(), 36);

    key(Qt::Key_F3);
    std::vector<Bytes> hits = { { 0x90, 70, 100 } };
    for (unsigned char n = 1; n < 16; ++n) {
        hits.push_back({ 0x90, 70, 100 });
        hits.push_back({ 0x90, static_cast<unsigned char>(70 + n), 100 });
    }
    EXPECT_EQ(send(hits), std::vector<Bytes> {});
    ASSERT_TRUE(waitFor([&] { return learnField().empty(); }));
    for (unsigned int pad = 0; pad < 16; ++pad)
        EXPECT_EQ(app->pads.remapper().padData(pad).inputNote(), static_cast<int>(70 + pad));
    EXPECT_EQ(send({ { 0x90, 36, 100 }, { 0x80, 36, 0 } }), std::vector<Bytes> {});
    EXPECT_EQ(send({ { 0x90, 71, 100 }, { 0x80, 71, 0 } }),
        std::vector<Bytes>({ { 0x90, 62, 100 }, { 0x90, 65, 100 }, { 0x90, 69, 100 },
            { 0x80, 62, 0 }, { 0x80, 65, 0 }, { 0x80, 69, 0 } }));
}

// Z plays the pad that would glow strongest after the latest hit, as a keyboard pad until Z is
// let go: nothing before a hit. A program change bound to pad-set-select opens the folder's
// (p + 1)-th pad set. Sustain is switched in the menu and kept in the settings' place.
TEST_F(ControlsOnJack, SuggestedChordOnZAndAPadSetByProgram)
{
    start();
    key(Qt::Key_Z);
    EXPECT_EQ(app->window.status().message(), "No suggestion yet");
    send({ { 0x90, 36, 100 }, { 0x80, 36, 0 } });
    ASSERT_TRUE(waitFor([&] { return app->pads.remapper().latestHit().number == 1; }));
    // After I, the tonal table lists ii and V at full strength: the lower pad, ii.
    apptest::sendKey(app->window, true, Qt::Key_Z);
    ASSERT_TRUE(waitFor([&] { return app->pads.remapper().heldPads() == 2u; }));
    apptest::sendKey(app->window, false, Qt::Key_Z);
    ASSERT_TRUE(waitFor([&] { return app->pads.remapper().heldPads() == 0u; }));

    // A folder of two pad sets, the second with V on pad 0.
    const QString first = home.filePath("a.xml"), second = home.filePath("b.xml");
    ASSERT_TRUE(PadSetFile::save(app->pads.remapper(), first));
    Chord five = chordOf({ 5, 7, 9 }, 4, "V");
    app->pads.remapper().setPadChord(0, five);
    ASSERT_TRUE(PadSetFile::save(app->pads.remapper(), second));
    ASSERT_TRUE(app->window.openPadSet(first));
    commandAction("Pad set by program")->trigger();
    send({ { 0xC0, 0 } });
    ASSERT_TRUE(waitFor([&] { return learnField().empty(); }));
    send({ { 0xC0, 1 } });
    ASSERT_TRUE(waitFor([&] { return app->window.padSetFile() == second; }));
    EXPECT_EQ(app->pads.remapper().padData(0).chord().label(), "V");
    send({ { 0xC0, 0 } });
    ASSERT_TRUE(waitFor([&] { return app->window.padSetFile() == first; }));
    send({ { 0xC0, 5 } });
    EXPECT_EQ(app->window.padSetFile(), first) << "no sixth pad set, nothing opened";

    QAction* sustain = app->window.controlsMenu()->sustainAction();
    EXPECT_FALSE(sustain->isChecked());
    sustain->trigger();
    EXPECT_TRUE(controls->sustain());
    EXPECT_EQ(send({ { 0x90, 36, 100 }, { 0xB0, 64, 127 }, { 0x80, 36, 0 } }).size(), 3u)
        << "only pad 0's note-ons";
    EXPECT_EQ(send({ { 0xB0, 64, 0 } }).size(), 3u) << "the held-back release";
    sustain->trigger();
    EXPECT_EQ(send({ { 0xB0, 64, 127 } }), std::vector<Bytes>({ { 0xB0, 64, 127 } }));
}

// --no-controls: the file is neither read nor written; learning still binds, for this run.
TEST_F(ControlsOnJack, NoControlsNeitherReadsNorWrites)
{
    std::string reason;
    ASSERT_TRUE(ControlsFile(path()).write(
        { binding(ControlCommand::KEY_UP, ControlSource::CC, 0, 20) }, reason));
    start(false);
    EXPECT_TRUE(controls->bindings().empty());
    EXPECT_EQ(send({ { 0xB0, 20, 127 } }), std::vector<Bytes>({ { 0xB0, 20, 127 } }));
    commandAction("Key down")->trigger();
    send({ { 0xB0, 21, 127 } });
    ASSERT_TRUE(waitFor([&] { return controls->bindings().size() == 1; }));
    EXPECT_EQ(onDisk(),
        std::vector<ControlBinding>({ binding(ControlCommand::KEY_UP, ControlSource::CC, 0, 20) }));
}

// The play styles' commands on controls, learned from their keys (S, Shift+S, K, Tab) and from
// the menu (Tempo): the MIDI side runs each in the control's cycle, and the console, the status
// line and the Play menu say what plays then.
TEST_F(ControlsOnJack, PlayStyleCommandsRunOnTheMidiSide)
{
    start();
    const auto learn = [&](int key, Qt::KeyboardModifiers modifiers, unsigned char control) {
        this->key(Qt::Key_F2);
        this->key(key, modifiers);
        send({ { 0xB0, control, 127 }, { 0xB0, control, 0 } });
        return waitFor([&] { return learnField().empty(); });
    };
    ASSERT_TRUE(learn(Qt::Key_S, Qt::NoModifier, 30));
    ASSERT_TRUE(learn(Qt::Key_S, Qt::ShiftModifier, 31));
    ASSERT_TRUE(learn(Qt::Key_K, Qt::NoModifier, 32));
    ASSERT_TRUE(learn(Qt::Key_Tab, Qt::NoModifier, 33));
    key(Qt::Key_F2);
    ASSERT_NE(commandAction("Tempo"), nullptr);
    commandAction("Tempo")->trigger();
    send({ { 0xB0, 34, 10 } });
    ASSERT_TRUE(waitFor([&] { return learnField().empty(); }));
    EXPECT_EQ(onDisk().size(), 5u);
    const PlayState before = app->pads.remapper().play().state();

    const auto press = [&](unsigned char control, unsigned char value = 127) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(send({ { 0xB0, control, value }, { 0xB0, control, 0 } }), std::vector<Bytes> {})
            << "a bound control went on to the synthesiser";
        apptest::waitUntil([] { return false; }, 300);
        return testing::internal::GetCapturedStdout();
    };
    EXPECT_EQ(press(30), "Play style: Strum up\n");
    EXPECT_EQ(press(30), "Play style: Strum down\n");
    EXPECT_EQ(press(31), "Play style: Strum up\n");
    EXPECT_EQ(app->pads.remapper().play().state().settings.style, PlaySettings::Style::STRUM_UP);
    EXPECT_NE(app->window.status().text().find("Strum up 25 ms"), std::string::npos)
        << app->window.status().text();
    EXPECT_EQ(press(32), "Latch: on\n");
    EXPECT_TRUE(app->window.playMenu()->latchAction()->isChecked());
    EXPECT_EQ(press(32), "Latch: off\n");
    // CC 34 at 127: 300 beats a minute, at once (every value acts).
    testing::internal::CaptureStdout();
    send({ { 0xB0, 34, 127 } });
    ASSERT_TRUE(waitFor([&] { return app->pads.remapper().play().state().tempo == 30000; }));
    apptest::waitUntil([] { return false; }, 300);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Tempo: 300 BPM\n");
    // Two taps some half a second apart (as the MIDI side timed them): near 120 beats a minute.
    press(33);
    apptest::waitUntil([] { return false; }, 200);
    press(33);
    const unsigned int tapped = app->pads.remapper().play().state().internalTempo;
    EXPECT_GT(tapped, 6000u);
    EXPECT_LT(tapped, 15000u);
    EXPECT_NE(before.settings.style, PlaySettings::Style::STRUM_UP);
}
