#include "pad/gfx/PadControllerObject.h"

#include "midi/MidiEngine.h"
#include "pad/controller/PadController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

// Pads are hit and released on a stand-in for the MIDI thread while the GUI thread drains the pad
// events into the grid and advances the lights frame by frame; the last event of every pad is a
// release, after which it fades back to exactly the idle colour.
TEST(PadControllerObjectStressTest, lightsAdvanceWhileEventsArrive)
{
    setenv("JACK_DEFAULT_SERVER", ("pmx-none-" + std::to_string(getpid())).c_str(), 1);
    MidiEngine engine;
    PadController pads(engine);
    PadControllerObject& grid = pads.padControllerObject();
    engine.externalThread(true);
    std::atomic<bool> done { false };
    std::thread input([&] {
        for (int i = 0; i < 20000; ++i) {
            const unsigned int id = static_cast<unsigned int>(i) % 16;
            std::vector<unsigned char> bytes { static_cast<unsigned char>(
                                                   (i / 16) % 2 == 0 ? 0x90 : 0x80),
                static_cast<unsigned char>(36 + id), static_cast<unsigned char>(1 + i % 127) };
            MidiEngine::callback(0.001, &bytes, &engine);
        }
        done = true;
    });
    int frames = 0;
    while (!done && frames < 200000) {
        pads.drainEvents();
        grid.advanceLights();
        ++frames;
    }
    input.join();
    engine.externalThread(false);
    pads.drainEvents();
    EXPECT_GT(frames, 0);

    for (int i = 0; i < 10; ++i)
        grid.advanceLights();
    for (int id = 0; id < 16; ++id) {
        const PadObject& pad = grid.pad(id).padObject;
        EXPECT_EQ(pad.state, PadObject::IDLE) << id;
        EXPECT_EQ(pad.color(), PadObject::IDLE_COLOR) << id;
    }
}
