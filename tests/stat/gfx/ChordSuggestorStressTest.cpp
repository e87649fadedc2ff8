/*
 * Sends a seeded run of 20,000 note events from one thread while the test's own thread loops over
 * GUI work, then checks that nothing stays lit. Both threads work on the same engine, pads and
 * statistics, and an atomic flag tells the loop when the sender has finished. The final checks
 * depend on an order: held pads released, thread joined, remapper synced, last events drained.
 */
#include "stat/gfx/ChordSuggestor.h"

#include "TestKeyState.h"
#include "key/KeyState.h"
#include "midi/MidiEngine.h"
#include "pad/controller/PadController.h"
#include "select/ChordSelector.h"
#include "stat/PadStatistics.h"
#include "stat/gfx/PadStatBoxPlot.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

// Controller pads are hit and released on a stand-in for the MIDI thread, counted there, while the
// GUI thread drains the pad events to the grid and the suggestor, resets the statistics, switches
// the suggestion mode, browses the selector and reads what its frames draw. Once every pad is
// released no glow is left on any pad or selector item.
TEST(ChordSuggestorStressTest, suggestionsWhileTheGuiSwitchesResetsBrowsesAndDraws)
{
    // JACK takes its default server name from this variable, so a name carrying the process id,
    // set before the engine is constructed, keeps the test away from a server already running.
    setenv("JACK_DEFAULT_SERVER", ("pmx-none-" + std::to_string(getpid())).c_str(), 1);
    resetKeyState();
    KeyState::INSTANCE()->playMode(true);
    MidiEngine engine;
    PadController pads(engine);
    ChordSelector selector(engine, pads.remapper());
    PadStatistics statistics;
    pads.remapper().countInto(&statistics);
    PadStatBoxPlot plot(statistics);
    ChordSuggestor suggestor(pads.remapper(), pads.padControllerObject(), selector, statistics);
    pads.remapper().addPadEventListener(&suggestor);
    for (unsigned int id = 0; id < 16; ++id) {
        Chord chord;
        for (unsigned int d : { id % 7 + 1, id % 7 + 3, id % 7 + 5 })
            chord.addScaleValue(d);
        // Pad 14 becomes 1, 3, 5, 7 and pad 15 becomes 2, 4, 6, 8; the other pads stay triads.
        if (id >= 14)
            chord.addScaleValue(id % 7 + 7);
        pads.remapper().setPadChord(id, chord);
    }

    engine.externalThread(true);
    std::atomic<bool> done { false };
    std::thread midi([&] {
        std::mt19937 random(11);
        std::array<bool, 16> held {};
        auto send = [&](unsigned char status, unsigned int pad) {
            std::vector<unsigned char> bytes { status, static_cast<unsigned char>(36 + pad),
                static_cast<unsigned char>(status == 0x90 ? 100 : 64) };
            MidiEngine::callback(0.001, &bytes, &engine);
        };
        for (int i = 0; i < 20000; ++i) {
            const unsigned int pad = random() % 16;
            // Choosing the status from the held flag makes hits and releases of a pad strictly
            // alternate.
            send(held[pad] ? 0x80 : 0x90, pad);
            held[pad] = !held[pad];
        }
        // Without these releases, pads left down by the random run would fail the idle check at
        // the end.
        for (unsigned int pad = 0; pad < 16; ++pad)
            if (held[pad])
                send(0x80, pad);
        done = true;
    });
    long frames = 0;
    // The tick cap ends the loop even if the sender is still running; the join below then waits
    // for it.
    for (unsigned int tick = 0; !done && tick < 2000000; ++tick) {
        switch (tick % 6) {
        case 0:
            if (tick % 60 == 0)
                pads.remapper().resetCounts();
            break;
        case 1:
            if (tick % 18 == 1)
                suggestor.mode(nextSuggestMode(suggestor.mode()));
            break;
        case 2:
            if (tick % 24 == 2)
                selector.nextColumn();
            else
                selector.next();
            break;
        // Remainders 3, 4 and 5 land here, so half of the ticks drain and draw.
        default: {
            pads.drainEvents();
            plot.takeData();
            pads.padControllerObject().advanceLights();
            const ChordItem::Look look = selector.getColumn(tick % 7)->item(tick % 8).look();
            frames += look.suggested ? 2 : 1;
        }
        }
    }
    midi.join();
    engine.externalThread(false);
    pads.remapper().sync();
    // Events still queued when the loop stopped reach the grid and the suggestor here, before
    // their state is read.
    pads.drainEvents();
    EXPECT_GT(frames, 0);

    for (int id = 0; id < 16; ++id)
        EXPECT_EQ(pads.padControllerObject().pad(id).padObject.state, PadObject::IDLE) << id;
    for (unsigned int c = 0; c < selector.columnCount(); ++c)
        for (unsigned int r = 0; r < 8; ++r)
            EXPECT_FALSE(selector.getColumn(c)->item(r).look().suggested) << c << "/" << r;
    resetKeyState();
}
