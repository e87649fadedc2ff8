#include "pad/gfx/PadControllerObject.h"

#include "midi/MidiEvent.h"
#include "midi/MidiLock.h"
#include "pad/midi/PadData.h"
#include "pad/midi/PadEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Pad events arrive under the MIDI lock on an input thread while the GUI thread advances the
// lights frame by frame; the last event of every pad is a release, after which it fades back to
// exactly the idle colour.
TEST(PadControllerObjectStressTest, lightsAdvanceWhileEventsArrive)
{
    PadControllerObject grid;
    std::atomic<bool> done { false };
    std::thread input([&] {
        for (int i = 0; i < 20000; ++i) {
            const unsigned int id = static_cast<unsigned int>(i) % 16;
            PadData data(id);
            MidiEvent midi(
                (i / 16) % 2 == 0 ? 0x90 : 0x80, 36 + static_cast<int>(id), 1 + i % 127, 0);
            PadEvent event(data, midi);
            MidiGuard guard(MidiLock::mutex());
            if (i % 5 == 0)
                grid.pad(static_cast<int>(id)).padObject.suggest(0.5f);
            grid.handlePadEvent(event);
        }
        done = true;
    });
    int frames = 0;
    while (!done && frames < 200000) {
        grid.advanceLights();
        ++frames;
    }
    input.join();
    EXPECT_GT(frames, 0);

    for (int i = 0; i < 10; ++i)
        grid.advanceLights();
    for (int id = 0; id < 16; ++id) {
        const PadObject& pad = grid.pad(id).padObject;
        EXPECT_EQ(pad.state, PadObject::IDLE) << id;
        EXPECT_EQ(pad.color(), PadObject::IDLE_COLOR) << id;
    }
}
