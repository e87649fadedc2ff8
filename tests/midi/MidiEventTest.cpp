/*
 * Checks how an event is built, either from three separate numbers or from a block of bytes, and
 * how it is then told apart as note on or note off. The number form leaves out a value of -1 and
 * keeps the low eight bits of the rest, while the block form takes its bytes as they come. Telling
 * notes apart relies on the stored bytes, so it has to cope with empty and cut-short messages.
 */
#include "midi/MidiEvent.h"

#include <gtest/gtest.h>

namespace {
using Bytes = std::vector<unsigned char>;
}

TEST(MidiEventTest, absentBytesAreSkippedAndLargeOnesTruncated)
{
    struct Case {
        int status, data1, data2;
        Bytes bytes;
    };
    // A skipped byte leaves no gap: 0x90, -1, 64 is stored as two bytes, with 64 in second place.
    const Case cases[] = {
        { 0x90, 60, 100, { 0x90, 60, 100 } },
        { 0xC0, 5, -1, { 0xC0, 5 } },
        { 0xF8, -1, -1, { 0xF8 } },
        { -1, -1, -1, {} },
        { 0x90, -1, 64, { 0x90, 64 } },
        { 0x190, 0x13C, 0x264, { 0x90, 0x3C, 0x64 } },
    };
    for (const Case& c : cases) {
        MidiEvent event(c.status, c.data1, c.data2, 0.25);
        EXPECT_EQ(event.message(), c.bytes) << c.status << " " << c.data1 << " " << c.data2;
        EXPECT_EQ(event.delta(), 0.25);
    }
}

TEST(MidiEventTest, noteOnAndNoteOffOnTheFirstChannel)
{
    struct Case {
        Bytes bytes;
        bool on, off;
    };
    // A note on with velocity 0 counts as a note off, but one that ends before its velocity stays
    // a note on, so the third byte may be judged only when it is there.
    const Case cases[] = {
        { {}, false, false },
        { { 0x90, 0x3C, 0x64 }, true, false },
        { { 0x90, 0x3C, 0x00 }, false, true },
        { { 0x90, 0x3C }, true, false },
        { { 0x90 }, true, false },
        { { 0x80, 0x3C, 0x40 }, false, true },
        { { 0x80 }, false, true },
        { { 0x80, 0x3C }, false, true },
        { { 0x91, 0x3C, 0x64 }, false, false },
        { { 0x9F, 0x3C, 0x00 }, false, false },
        { { 0x81, 0x3C, 0x40 }, false, false },
        { { 0xB0, 0x07, 0x7F }, false, false },
    };
    for (const Case& c : cases) {
        MidiEvent event(c.bytes.data(), c.bytes.size(), 0);
        EXPECT_EQ(event.isNoteOn(), c.on) << testing::PrintToString(c.bytes);
        EXPECT_EQ(event.isNoteOff(), c.off) << testing::PrintToString(c.bytes);
    }
}

TEST(MidiEventTest, wholeMessagesKeepEveryByte)
{
    const Bytes sysex { 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7 };
    MidiEvent event(sysex.data(), sysex.size(), 0.5);
    EXPECT_EQ(event.message(), sysex);
    EXPECT_FALSE(event.isNoteOn());
    EXPECT_FALSE(event.isNoteOff());
}

TEST(MidiEventTest, writingACopyLeavesTheOriginal)
{
    MidiEvent original(0x90, 36, 100, 0);
    MidiEvent copy(original);
    // If the two events shared their bytes, this write would show in the original as well.
    copy.message()[1] = 60;
    EXPECT_EQ(original.message(), (Bytes { 0x90, 36, 100 }));
    EXPECT_EQ(copy.message(), (Bytes { 0x90, 60, 100 }));
}
