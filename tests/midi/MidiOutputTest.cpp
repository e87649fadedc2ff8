#include "midi/MidiOutput.h"

#include "RecordingStages.h"

#include <gtest/gtest.h>

using stages::Bytes;

namespace {

bool send(MidiOutput& output, const Bytes& bytes)
{
    return output.send(MidiEvent(bytes.data(), bytes.size(), 0));
}

} // namespace

// A note-off the port cannot take is owed and goes out first thing in the next cycle, or before
// that note sounds again; a lost note-on is only counted. Nothing is ever sent twice.
TEST(MidiOutputTest, aLostNoteOffIsOwedAndNeverLeavesANoteHanging)
{
    stages::RecordingSender port;
    MidiOutput output(port);
    EXPECT_TRUE(send(output, { 0x90, 60, 100 }));
    EXPECT_TRUE(send(output, { 0x91, 62, 100 }));
    port.refuse = true;
    EXPECT_FALSE(send(output, { 0x80, 60, 0 }));
    EXPECT_FALSE(send(output, { 0x91, 62, 0 }));
    EXPECT_FALSE(send(output, { 0x90, 64, 100 }));
    EXPECT_EQ(output.lost(), 3u);
    EXPECT_EQ(output.owed(), 2u);
    output.beginCycle();
    EXPECT_EQ(output.owed(), 2u) << "still refused";
    port.refuse = false;
    // Channel 2's 62 sounds again before the cycle: its off goes first.
    EXPECT_TRUE(send(output, { 0x91, 62, 90 }));
    output.beginCycle();
    EXPECT_EQ(port.sent,
        std::vector<Bytes>({ { 0x90, 60, 100 }, { 0x91, 62, 100 }, { 0x81, 62, 0 },
            { 0x91, 62, 90 }, { 0x80, 60, 0 } }));
    EXPECT_EQ(output.owed(), 0u);
    EXPECT_EQ(output.lost(), 3u);
}

// Muted, nothing reaches the port and nothing counts as lost; what was owed is tried once more,
// then forgotten: the next port never heard those notes.
TEST(MidiOutputTest, muteTriesWhatIsOwedOnceThenForgetsIt)
{
    stages::RecordingSender port;
    MidiOutput output(port);
    port.refuse = true;
    send(output, { 0x80, 60, 0 });
    output.mute(true);
    EXPECT_EQ(output.owed(), 0u);
    port.refuse = false;
    EXPECT_TRUE(send(output, { 0x90, 61, 100 }));
    output.mute(false);
    output.beginCycle();
    EXPECT_TRUE(port.sent.empty());
    EXPECT_EQ(output.lost(), 1u);
}
