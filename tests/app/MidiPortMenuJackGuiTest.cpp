// The MIDI menu of the real window, clicked through the X server (XTEST), on real JACK ports: it
// lists the ports present when it opens and marks those in use; choosing a second synthesiser
// while a pad is held turns the chord off on the first, and from then on the notes arrive on the
// chosen port only.
#include "app/MidiPortMenu.h"
#include "app/Window.h"

#include "AppTestSupport.h"
#include "JackMidiSink.h"
#include "JackMidiSource.h"
#include "JackTestServer.h"
#include "TestKeyState.h"
#include "midi/MidiEngine.h"
#include "midi/MidiPortWatcher.h"
#include "music/Chord.h"
#include "pad/controller/PadController.h"
#include "pad/midi/MidiRemapper.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using Bytes = JackMidiSink::Bytes;

std::vector<Bytes> notes(const std::vector<JackMidiSink::Message>& messages)
{
    std::vector<Bytes> result;
    for (const JackMidiSink::Message& m : messages)
        if (m.bytes.size() >= 3 && ((m.bytes[0] & 0xE0) == 0x80))
            result.push_back(m.bytes);
    return result;
}

// Notes a synthesiser would still sound after hearing these messages.
int sounding(const std::vector<Bytes>& heard)
{
    std::map<int, bool> on;
    for (const Bytes& b : heard)
        on[(b[0] & 0x0F) * 128 + b[1]] = (b[0] & 0xF0) == 0x90 && b[2] != 0;
    return static_cast<int>(std::count_if(on.begin(), on.end(), [](auto& e) { return e.second; }));
}

void click(QWidget& widget, const QRect& area)
{
    const QPoint at = widget.mapToGlobal(area.center());
    apptest::xdotool({ "mousemove", "--sync", QString::number(at.x()), QString::number(at.y()) });
    apptest::xdotool({ "click", "1" });
}

QAction* entry(QMenu& menu, const std::string& name)
{
    for (QAction* action : menu.actions())
        if (action->text() == QString::fromStdString(name))
            return action;
    return nullptr;
}

// Opens the MIDI menu by clicking its title in the menu bar; bounded.
bool openMenu(Window& window, MidiPortMenu& menu)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        click(*window.menuBar(), window.menuBar()->actionGeometry(menu.menuAction()));
        if (apptest::waitUntil([&] { return QApplication::activePopupWidget() == &menu; }, 3000))
            return true;
    }
    return false;
}

} // namespace

TEST(MidiMenu, ChoosingASecondSynthesiserMovesTheNotesAndLeavesNothingSoundingOnTheFirst)
{
    PALLOMEX_REQUIRE_JACK();
    PALLOMEX_REQUIRE_TOOLS("xdotool");
    resetKeyState();
    JackMidiSource controller("MPD Pads");
    JackMidiSink first("FLUID Synth");
    JackMidiSink second("Second Synth");
    MidiEngine engine;
    engine.initialize();
    MidiPortWatcher ports(engine);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&ports] { ports.poll(); });
    poll.start(200);
    PadController padController(engine);
    ports.addListener(&padController.remapper());
    Window window;
    window.padController(&padController);
    window.midiPorts(&ports);
    Chord triad;
    for (unsigned int degree : { 1u, 3u, 5u })
        triad.addScaleValue(degree);
    padController.remapper().setPadChord(0, triad);
    Chord fifth;
    for (unsigned int degree : { 5u, 9u })
        fifth.addScaleValue(degree);
    padController.remapper().setPadChord(1, fifth);
    ASSERT_TRUE(apptest::showExposed(window));
    ASSERT_TRUE(first.warmUp(controller));

    // Everything sent before the marker has reached the port by the time the marker has.
    unsigned char markerValue = 0;
    auto play = [&](JackMidiSink& synth, const std::vector<Bytes>& messages) {
        for (const Bytes& m : messages)
            controller.send(m);
        const Bytes marker { 0xBF, 102, markerValue++ };
        controller.send(marker);
        return apptest::waitUntil(
            [&] {
                const auto got = synth.messages();
                return std::any_of(
                    got.begin(), got.end(), [&](const auto& m) { return m.bytes == marker; });
            },
            10000);
    };
    ASSERT_TRUE(play(first, { { 0x90, 36, 100 } }));
    ASSERT_EQ(notes(first.messages()).size(), 3u);

    MidiPortMenu& menu = *window.midiMenu();
    ASSERT_TRUE(openMenu(window, menu)) << "the MIDI menu did not open";
    QAction* controllerEntry = entry(menu, controller.fullName());
    QAction* firstEntry = entry(menu, first.fullName());
    QAction* secondEntry = entry(menu, second.fullName());
    ASSERT_NE(controllerEntry, nullptr);
    ASSERT_NE(firstEntry, nullptr);
    ASSERT_NE(secondEntry, nullptr);
    EXPECT_TRUE(controllerEntry->isChecked());
    EXPECT_TRUE(firstEntry->isChecked());
    EXPECT_FALSE(secondEntry->isChecked());
    for (QAction* action : menu.actions())
        EXPECT_FALSE(action->text().startsWith("ZrMidi")) << "our own port listed";

    click(menu, menu.actionGeometry(secondEntry));
    ASSERT_TRUE(
        apptest::waitUntil([&] { return ports.current(false) == second.fullName(); }, 10000))
        << "the click did not switch the output";
    EXPECT_TRUE(JackTestServer::connections(first.fullName()).empty());
    ASSERT_TRUE(second.warmUp(controller));

    // The held pad's release, then another pad: only on the chosen port.
    ASSERT_TRUE(play(second, { { 0x80, 36, 64 }, { 0x90, 37, 90 }, { 0x80, 37, 90 } }));
    const std::vector<Bytes> expected { { 0x90, 67, 90 }, { 0x90, 74, 90 }, { 0x80, 67, 90 },
        { 0x80, 74, 90 } };
    EXPECT_EQ(notes(second.messages()), expected);
    const std::vector<Bytes> onFirst = notes(first.messages());
    EXPECT_EQ(onFirst.size(), 6u);
    EXPECT_EQ(sounding(onFirst), 0) << "the chord was left sounding on the first synthesiser";

    // Opened again, the menu marks the new choice.
    ASSERT_TRUE(openMenu(window, menu));
    ASSERT_NE(entry(menu, second.fullName()), nullptr);
    EXPECT_TRUE(entry(menu, second.fullName())->isChecked());
    EXPECT_FALSE(entry(menu, first.fullName())->isChecked());
    menu.hide();
}
