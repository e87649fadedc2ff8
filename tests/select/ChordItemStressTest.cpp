// The suggestor lights and puts out an item on the MIDI input thread, under the MIDI lock, while
// the GUI thread selects and idles it and reads the look it would draw; under ThreadSanitizer no
// access races, and at the end the look matches the last selection.
#include "select/ChordItem.h"

#include "midi/MidiLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(ChordItemStressTest, suggestionsOnTheMidiThreadWhileTheGuiSelectsAndReads)
{
    ChordItem item;
    std::atomic<bool> done { false };
    std::thread midi([&] {
        for (int i = 0; i < 20000; ++i) {
            MidiGuard guard(MidiLock::mutex());
            item.suggest(i % 2 == 0 ? 0.5f : 0.0f);
        }
        done = true;
    });
    int reads = 0;
    while (!done && reads < 200000) {
        if (reads % 2 == 0)
            item.select();
        else
            item.idle();
        const ChordItem::Look look = item.look();
        // Never a torn look: one of the colours the pair (selected, suggested) allows.
        if (!look.suggested) {
            EXPECT_EQ(look.color, look.selected ? ChordItem::SELECT_COLOR : ChordItem::IDLE_COLOR);
        }
        ++reads;
    }
    midi.join();
    EXPECT_GT(reads, 0);
    item.select();
    const ChordItem::Look look = item.look();
    EXPECT_FALSE(look.suggested) << "the last suggestion was put out";
    EXPECT_EQ(look.color, ChordItem::SELECT_COLOR);
    EXPECT_EQ(look.emission, 1.0f);
}
