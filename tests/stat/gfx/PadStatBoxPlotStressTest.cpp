#include "stat/PadStatistics.h"

#include "TestKeyState.h"
#include "key/KeyState.h"
#include "midi/MidiEngine.h"
#include "pad/controller/PadController.h"
#include "stat/gfx/PadStatBoxPlot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

// Controller pads are counted on a stand-in for the MIDI thread while the GUI thread drains the
// pad events (the box plot recomputes there), resets the statistics through the MIDI side, flips
// the plot's depth, switches play mode, takes the plot's look and advances the pad lights, as its
// frames do. Afterwards the look the plot hands to drawing is exactly what the final table gives.
TEST(PadStatBoxPlotStressTest, countingAndThePlotWhileTheGuiResetsAndDraws)
{
    setenv("JACK_DEFAULT_SERVER", ("pmx-none-" + std::to_string(getpid())).c_str(), 1);
    resetKeyState();
    KeyState::INSTANCE()->playMode(true);
    MidiEngine engine;
    PadController pads(engine);
    PadStatistics statistics;
    pads.remapper().countInto(&statistics);
    PadStatBoxPlot plot(statistics);
    for (unsigned int id = 0; id < 16; ++id) {
        Chord chord;
        for (unsigned int d : { id % 7 + 1, id % 7 + 3, id % 7 + 5 })
            chord.addScaleValue(d);
        pads.remapper().setPadChord(id, chord);
    }

    const int HITS = 20000;
    engine.externalThread(true);
    std::atomic<bool> done { false };
    std::thread midi([&] {
        std::mt19937 random(7);
        for (int i = 0; i < HITS; ++i) {
            const unsigned char note = static_cast<unsigned char>(36 + random() % 16);
            std::vector<unsigned char> hit { 0x90, note, 100 }, release { 0x80, note, 64 };
            MidiEngine::callback(0.001, &hit, &engine);
            MidiEngine::callback(0.001, &release, &engine);
        }
        done = true;
    });
    long frames = 0;
    for (unsigned int tick = 0; !done && tick < 2000000; ++tick) {
        switch (tick % 5) {
        case 0:
            if (tick % 50 == 0)
                pads.remapper().resetCounts();
            break;
        case 1:
            if (tick % 30 == 1)
                plot.enableDepth(!plot.isDepthEnabled());
            break;
        case 2:
            if (tick % 40 == 2)
                KeyState::INSTANCE()->playMode(!KeyState::INSTANCE()->playMode());
            break;
        default:
            pads.drainEvents();
            plot.takeData();
            pads.padControllerObject().advanceLights();
            ++frames;
        }
    }
    midi.join();
    engine.externalThread(false);
    pads.remapper().sync();
    pads.drainEvents();
    EXPECT_GT(frames, 0);

    unsigned long counted = 0;
    for (std::uint32_t count : statistics.transitions())
        counted += count;
    EXPECT_LT(counted, static_cast<unsigned long>(HITS));

    plot.takeData();
    PadStatBoxPlot check(statistics);
    check.enableDepth(plot.isDepthEnabled());
    check.takeData();
    for (unsigned int k = 0; k < 49; ++k) {
        EXPECT_EQ(plot.box(k).color(), check.box(k).color()) << k;
        EXPECT_EQ(plot.box(k).depth(), check.box(k).depth()) << k;
    }
    resetKeyState();
}
