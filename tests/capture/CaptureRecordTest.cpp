#include "capture/CaptureRecord.h"

#include "RecordingStages.h"
#include "midi/CaptureTap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Milliseconds, and a silence of two seconds between takes.
const double RATE = 1000.0;
const double SILENCE = 2.0;

void add(CaptureRecord& record, std::uint64_t time, const Bytes& bytes)
{
    record.add(time, bytes.data(), bytes.size());
}

std::string takes(const CaptureRecord& record)
{
    std::string text;
    for (const CaptureRecord::Take& take : record.takes())
        text += std::to_string(take.start) + "-" + std::to_string(take.end) + " ["
            + std::to_string(take.first) + "," + std::to_string(take.last) + ") ";
    return text;
}

} // namespace

// A take starts at the first note-on, or at the first after the silence with nothing sounding;
// a held note keeps it going however long; what comes in a silence (a program change) is the
// next take's; a shorter pause is no new take.
TEST(CaptureRecordTest, takesSplitAtTheSilence)
{
    CaptureRecord record(RATE, SILENCE);
    struct Step {
        std::uint64_t time;
        Bytes bytes;
        const char* takes;
    };
    const Step steps[] = {
        { 100, { 0xC0, 5 }, "" },
        { 500, { 0x90, 60, 100 }, "500-500 [0,2) " },
        { 900, { 0x90, 64, 100 }, "500-500 [0,3) " },
        { 1500, { 0x80, 60, 0 }, "500-500 [0,4) " },
        // Held across a long while: still the first take.
        { 9000, { 0x90, 64, 0 }, "500-9000 [0,5) " },
        // Under two seconds of silence: the same take.
        { 10900, { 0x91, 40, 90 }, "500-9000 [0,6) " },
        { 11000, { 0x81, 40, 0 }, "500-11000 [0,7) " },
        { 11500, { 0xB0, 64, 0 }, "500-11000 [0,8) " },
        { 12000, { 0xC0, 7 }, "500-11000 [0,9) " },
        // Two seconds after the last note-off: a new take, with the pedal and program before it.
        { 13000, { 0x90, 67, 80 }, "500-11000 [0,7) 13000-13000 [7,10) " },
        { 13400, { 0x80, 67, 0 }, "500-11000 [0,7) 13000-13400 [7,11) " },
        { 13450, { 0xE0, 0, 64 }, "500-11000 [0,7) 13000-13400 [7,12) " },
    };
    for (const Step& step : steps) {
        add(record, step.time, step.bytes);
        EXPECT_EQ(takes(record), step.takes) << "at " << step.time;
    }
    EXPECT_FALSE(record.sounding());
}

// An empty message: the output was cut (its port went). What sounded ends there, with a
// note-off of the record's own, and the silence counts from it.
TEST(CaptureRecordTest, aCutEndsWhatSounded)
{
    CaptureRecord record(RATE, SILENCE);
    add(record, 0, { 0x90, 60, 100 });
    add(record, 0, { 0x92, 61, 100 });
    record.add(700, nullptr, 0);
    EXPECT_FALSE(record.sounding());
    ASSERT_EQ(record.end(), 4u);
    std::size_t size = 0;
    const unsigned char* off = record.bytes(3, size);
    EXPECT_EQ(Bytes(off, off + size), Bytes({ 0x82, 61, 0 }));
    EXPECT_EQ(record.time(3), 700u);
    add(record, 2700, { 0x90, 60, 100 });
    EXPECT_EQ(takes(record), "0-700 [0,4) 2700-2700 [4,5) ");
}

// The record keeps the last hour or the last million messages (here four, or two minutes): the
// oldest go first, said once; a take that lost its start starts at what is left, one that lost
// everything goes, and so do old marks.
TEST(CaptureRecordTest, keepsTheNewestWithinItsBounds)
{
    testing::internal::CaptureStdout();
    CaptureRecord record(RATE, SILENCE, 4, 120.0);
    std::vector<std::string> told;
    record.tell([&](const std::string& line) { told.push_back(line); });
    add(record, 0, { 0x90, 60, 100 });
    record.mark(0, "I");
    add(record, 100, { 0x80, 60, 0 });
    add(record, 5000, { 0x90, 62, 100 });
    record.mark(5000, "ii");
    add(record, 5100, { 0x80, 62, 0 });
    EXPECT_EQ(record.droppedMessages(), 0u);
    add(record, 5200, { 0xB0, 1, 5 });
    EXPECT_EQ(record.begin(), 1u);
    EXPECT_EQ(takes(record), "100-100 [1,2) 5000-5100 [2,5) ");
    add(record, 125050, { 0xB0, 1, 6 });
    EXPECT_EQ(takes(record), "5100-5100 [3,6) ");
    EXPECT_EQ(record.begin(), 3u);
    EXPECT_EQ(record.marks(0, 200000).size(), 0u);
    const std::string said = testing::internal::GetCapturedStdout();
    const std::string line
        = "The record keeps the last 2 minutes or 4 messages: the oldest are dropped from now on.";
    EXPECT_EQ(said, line + "\n");
    EXPECT_EQ(told, std::vector<std::string>({ line }));
}

// Messages come back as they went in, system exclusive too, with the oldest dropped in bulk;
// marks come back in time order with their labels.
TEST(CaptureRecordTest, keepsBytesAndMarks)
{
    CaptureRecord record(RATE, SILENCE, 3);
    Bytes sysex { 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7 };
    testing::internal::CaptureStdout();
    for (int i = 0; i < 10; ++i) {
        sysex[4] = static_cast<unsigned char>(i);
        add(record, static_cast<std::uint64_t>(i), sysex);
    }
    add(record, 11, { 0xD0, 9 });
    testing::internal::GetCapturedStdout();
    for (std::size_t i = record.begin(); i < record.end(); ++i) {
        std::size_t size = 0;
        const unsigned char* bytes = record.bytes(i, size);
        if (i + 1 == record.end()) {
            EXPECT_EQ(Bytes(bytes, bytes + size), Bytes({ 0xD0, 9 }));
            continue;
        }
        sysex[4] = static_cast<unsigned char>(i);
        EXPECT_EQ(Bytes(bytes, bytes + size), sysex) << i;
    }
    record.mark(20, "V 7");
    record.mark(10, "IV");
    record.mark(30, "I");
    const std::vector<CaptureRecord::Mark> marks = record.marks(10, 20);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(*marks[0].label, "IV");
    EXPECT_EQ(*marks[1].label, "V 7");
    EXPECT_EQ(record.markCount(11, 30), 2u);

    // A ring of marks: the oldest go once it is full, one out of order lands in its place
    // across the ring's wrap.
    for (std::uint64_t i = 0; i < 1100; ++i)
        record.mark(100 + 2 * i, "ii");
    record.mark(2001, "V");
    const std::vector<CaptureRecord::Mark> kept = record.marks(0, 5000);
    ASSERT_EQ(kept.size(), 1024u);
    // The last 1024 of the 1103, then one more gone for the late one.
    EXPECT_EQ(kept.front().time, 100u + 2 * 77);
    for (std::size_t i = 1; i < kept.size(); ++i)
        ASSERT_LE(kept[i - 1].time, kept[i].time);
    EXPECT_EQ(record.markCount(2001, 2001), 1u);
    EXPECT_EQ(*record.marks(2001, 2001)[0].label, "V");
}

// What the output's tap kept reaches the record in order; a full ring is said once.
TEST(CaptureRecordTest, drainsTheTapAndSaysOnceWhenItFellBehind)
{
    stages::ManualClock clock(RATE);
    CaptureTap tap(clock);
    CaptureRecord record(RATE, SILENCE);
    testing::internal::CaptureStdout();
    const std::size_t many = CaptureTap::SHORT_MESSAGES + 6;
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < many; ++i) {
            ++clock.time;
            tap.keep(MidiEvent(0xB0, 1, static_cast<int>(i % 128), 0));
        }
        record.drain(tap);
    }
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(record.end(), 2 * CaptureTap::SHORT_MESSAGES);
    EXPECT_EQ(record.time(0), 1u);
    EXPECT_EQ(record.time(CaptureTap::SHORT_MESSAGES), many + 1);
    EXPECT_EQ(said,
        "The record fell behind the output: 6 messages are missing from it. No note was lost.\n");
}
