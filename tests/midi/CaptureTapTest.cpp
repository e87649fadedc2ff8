#include "midi/CaptureTap.h"

#include "RecordingStages.h"
#include "midi/MidiOutput.h"

#include <gtest/gtest.h>

#include <string>

using stages::Bytes;

namespace {

struct Kept {
    std::uint64_t time;
    Bytes bytes;
    bool operator==(const Kept& o) const { return time == o.time && bytes == o.bytes; }
};

std::vector<Kept> taken(CaptureTap& tap)
{
    std::vector<Kept> all;
    CaptureTap::Message m;
    while (tap.next(m))
        all.push_back({ m.time, Bytes(m.bytes, m.bytes + m.size) });
    return all;
}

bool send(MidiOutput& output, const Bytes& bytes)
{
    return output.send(MidiEvent(bytes.data(), bytes.size(), 0));
}

} // namespace

// Every channel message and system exclusive is kept with the clock's time (64 bits of it);
// clock, the other real-time and the system common messages are not, nor what is marked not
// recordable.
TEST(CaptureTapTest, keepsChannelMessagesAndSystemExclusiveOnly)
{
    struct Row {
        Bytes bytes;
        bool kept;
    };
    const Row rows[] = {
        { { 0x90, 60, 100 }, true },
        { { 0x8F, 60, 0 }, true },
        { { 0xA2, 60, 30 }, true },
        { { 0xB5, 64, 127 }, true },
        { { 0xC9, 12 }, true },
        { { 0xD0, 40 }, true },
        { { 0xEF, 0, 64 }, true },
        { { 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7 }, true },
        { { 0xF1, 0x10 }, false },
        { { 0xF2, 0, 0 }, false },
        { { 0xF3, 1 }, false },
        { { 0xF6 }, false },
        { { 0xF8 }, false },
        { { 0xFA }, false },
        { { 0xFC }, false },
        { { 0xFE }, false },
        { { 0xFF }, false },
        { {}, false },
    };
    stages::ManualClock clock;
    CaptureTap tap(clock);
    std::vector<Kept> expected;
    clock.time = std::uint64_t { 1 } << 33;
    for (const Row& row : rows) {
        ++clock.time;
        tap.keep(MidiEvent(row.bytes.data(), row.bytes.size(), 0));
        if (row.kept)
            expected.push_back({ clock.time, row.bytes });
    }
    MidiEvent reset(0xB0, 0x7B, 0, 0);
    reset.recordable(false);
    tap.keep(reset);
    EXPECT_EQ(taken(tap), expected);
    EXPECT_EQ(tap.dropped(), 0u);
    EXPECT_EQ(tap.rate(), 48000.0);
}

// At the output: only what the port took is kept, an owed note-off when it finally goes out (at
// that time), an empty message where the output goes quiet for a switch, nothing while muted,
// and nothing once the tap is taken away.
TEST(CaptureTapTest, theOutputKeepsWhatThePortTook)
{
    stages::ManualClock clock;
    stages::RecordingSender port;
    MidiOutput output(port);
    CaptureTap tap(clock);
    output.tap(&tap);
    clock.time = 100;
    send(output, { 0x90, 60, 100 });
    port.refuse = true;
    clock.time = 200;
    send(output, { 0x80, 60, 0 });
    send(output, { 0x90, 62, 100 });
    port.refuse = false;
    clock.time = 300;
    output.beginCycle();
    clock.time = 400;
    output.mute(true);
    send(output, { 0x90, 64, 100 });
    output.mute(false);
    output.tap(nullptr);
    send(output, { 0x90, 65, 100 });
    EXPECT_EQ(taken(tap),
        std::vector<Kept>({ { 100, { 0x90, 60, 100 } }, { 300, { 0x80, 60, 0 } }, { 400, {} } }));
}

// A full ring drops from the record, counted; the output loses nothing. System exclusive whose
// place in the order was lost is passed over; what comes after it is whole and in order.
TEST(CaptureTapTest, aFullRingNeverCostsTheOutputANote)
{
    stages::ManualClock clock;
    stages::RecordingSender port;
    MidiOutput output(port);
    CaptureTap tap(clock);
    output.tap(&tap);
    const std::size_t sent = CaptureTap::SHORT_MESSAGES + 100;
    for (std::size_t i = 0; i < sent; ++i) {
        ++clock.time;
        EXPECT_TRUE(send(output, { 0x90, static_cast<unsigned char>(i % 128), 100 }));
    }
    const Bytes lostSysex { 0xF0, 0x41, 0x10, 0xF7 };
    EXPECT_TRUE(send(output, lostSysex));
    EXPECT_EQ(port.sent.size(), sent + 1);
    EXPECT_EQ(output.lost(), 0u);
    EXPECT_EQ(tap.dropped(), 101u);

    CaptureTap::Message m;
    for (std::uint64_t time = 1; time <= 10; ++time) {
        ASSERT_TRUE(tap.next(m));
        EXPECT_EQ(m.time, time);
    }
    const Bytes keptSysex { 0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7 };
    clock.time = 1u << 20;
    send(output, keptSysex);
    send(output, { 0x80, 1, 0 });
    const std::vector<Kept> rest = taken(tap);
    ASSERT_EQ(rest.size(), CaptureTap::SHORT_MESSAGES - 10 + 2);
    EXPECT_EQ(rest[rest.size() - 2], (Kept { 1u << 20, keptSysex }));
    EXPECT_EQ(rest.back(), (Kept { 1u << 20, { 0x80, 1, 0 } }));
}
