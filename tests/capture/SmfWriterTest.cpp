// The files the writer makes, read back by a reader that is not the writer (python3-mido, see
// SmfDump.h): the header, both tracks, the tempo, the markers, note-offs before note-ons at equal
// ticks, every note-on with its note-off, and the onsets against what was played.
#include "capture/SmfWriter.h"

#include "SmfDump.h"
#include "capture/CaptureRecord.h"
#include "capture/TickMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
const double RATE = 48000.0;

std::uint64_t frames(double seconds)
{
    return static_cast<std::uint64_t>(std::llround(seconds * RATE));
}

// A record filled as the output would have sent it, with what was played kept beside it.
class Played {
public:
    explicit Played(double bpm)
        : record(RATE)
    {
        record.tempo(0, bpm, false);
    }

    void send(std::uint64_t time, const Bytes& bytes)
    {
        record.add(time, bytes.data(), bytes.size());
        if (bytes.size() == 3 && (bytes[0] & 0xF0) == 0x90 && bytes[2] != 0)
            onsets.push_back(time);
    }
    // A pad hit: its label, then its notes strummed a few milliseconds apart from time on.
    void hit(std::uint64_t time, const std::string& label, const std::vector<int>& notes,
        std::uint64_t strum = 0)
    {
        record.mark(time, label);
        labels.push_back(label);
        for (std::size_t i = 0; i < notes.size(); ++i)
            send(time + i * strum, { 0x90, static_cast<unsigned char>(notes[i]), 96 });
    }
    void release(std::uint64_t time, const std::vector<int>& notes)
    {
        for (int note : notes)
            send(time, { 0x80, static_cast<unsigned char>(note), 0 });
    }

    // The file of the record's last take (or of all of it), saved at until.
    SmfDump save(std::uint64_t until, bool all = false)
    {
        const CaptureRecord::Take& take = record.takes().back();
        const SmfWriter::Part part = all
            ? SmfWriter::Part { record.takes().front().start, record.begin(), record.end(), until }
            : SmfWriter::Part { take.start, take.first, take.last, until };
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        const std::string path
            = testing::TempDir() + "/take-" + name + (all ? "-all" : "") + ".mid";
        std::ofstream(path, std::ios::binary) << SmfWriter::write(record, part).bytes;
        start = part.start;
        return SmfDump(path);
    }

    CaptureRecord record;
    std::vector<std::uint64_t> onsets;
    std::vector<std::string> labels;
    std::uint64_t start = 0;
};

bool isOff(const SmfDump::Event& e)
{
    return e.kind == "note_off" || (e.kind == "note_on" && e.values[2] == 0);
}
bool isOn(const SmfDump::Event& e)
{
    return e.kind == "note_on" && e.values[2] != 0;
}

// What every file must be, whatever was played: two tracks, each named and ended; at equal
// ticks no note-off after a note-on; every note-on ends, a tick later at least, and no note-off
// comes without its note-on.
void expectWellFormed(const SmfDump& dump, std::uint32_t firstTempo)
{
    ASSERT_TRUE(dump.ok()) << dump.error();
    EXPECT_EQ(dump.format(), 1);
    EXPECT_EQ(dump.ticksPerBeat(), 960);
    ASSERT_EQ(dump.tracks(), 2);
    const std::vector<SmfDump::Event> conductor = dump.track(0), chords = dump.track(1);
    ASSERT_GE(conductor.size(), 4u);
    EXPECT_EQ(conductor[0].kind, "track_name");
    EXPECT_EQ(conductor[0].text, "Chord Pallomex");
    EXPECT_EQ(conductor[1].kind, "time_signature");
    EXPECT_EQ(conductor[1].values, std::vector<long>({ 4, 4, 24, 8 }));
    EXPECT_EQ(conductor[2].kind, "set_tempo");
    EXPECT_EQ(conductor[2].values, std::vector<long>({ static_cast<long>(firstTempo) }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(conductor[i].tick, 0);
    ASSERT_GE(chords.size(), 2u);
    EXPECT_EQ(chords[0].kind, "track_name");
    EXPECT_EQ(chords[0].text, "Chords");
    for (const std::vector<SmfDump::Event>* track : { &conductor, &chords }) {
        EXPECT_EQ(track->back().kind, "end_of_track");
        for (std::size_t i = 0; i + 1 < track->size(); ++i)
            EXPECT_NE((*track)[i].kind, "end_of_track");
    }
    std::map<long, long> sounding;
    for (std::size_t i = 0; i < chords.size(); ++i) {
        const SmfDump::Event& e = chords[i];
        if (i > 0 && chords[i - 1].tick == e.tick && isOn(chords[i - 1])) {
            EXPECT_FALSE(isOff(e)) << "a note-off after a note-on at tick " << e.tick;
        }
        if (e.kind != "note_on" && e.kind != "note_off")
            continue;
        const long key = e.values[0] * 128 + e.values[1];
        if (isOn(e)) {
            EXPECT_EQ(sounding.count(key), 0u) << "struck again while sounding at " << e.tick;
            sounding[key] = e.tick;
        } else {
            ASSERT_EQ(sounding.count(key), 1u) << "a note-off without its note-on at " << e.tick;
            EXPECT_GE(e.tick - sounding[key], 1) << "a note shorter than a tick at " << e.tick;
            sounding.erase(key);
        }
    }
    EXPECT_TRUE(sounding.empty()) << sounding.size() << " notes never end";
}

// Each onset of the file within 1 ms of what was played, or half a tick where that is more.
void expectOnsets(const SmfDump& dump, const Played& played)
{
    std::vector<double> heard;
    for (const SmfDump::Event& e : dump.track(1))
        if (isOn(e))
            heard.push_back(e.seconds);
    ASSERT_EQ(heard.size(), played.onsets.size());
    std::vector<double> expected;
    for (std::uint64_t onset : played.onsets)
        expected.push_back(onset < played.start ? 0.0 : (onset - played.start) / RATE);
    std::sort(heard.begin(), heard.end());
    std::sort(expected.begin(), expected.end());
    double worst = 0;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const double bpm = played.record.tempoMap().at(played.start + frames(expected[i]));
        const double halfTick = 60.0 / bpm / 960.0 / 2.0;
        const double error = std::fabs(heard[i] - expected[i]);
        worst = std::max(worst, error);
        ASSERT_LE(error, std::max(0.001, halfTick)) << "onset " << i << " at " << expected[i];
    }
    testing::Test::RecordProperty("worstOnsetMicroseconds", static_cast<int>(worst * 1e6));
}

const std::vector<std::vector<int>> CHORDS
    = { { 60, 64, 67 }, { 65, 69, 72 }, { 67, 71, 74, 77 }, { 57, 60, 64 } };
const char* const LABELS[] = { "I", "IV", "V 7", "vi" };

class SmfWriterTempoTest : public testing::TestWithParam<double> { };

} // namespace

// Ten minutes at 90 or 150 BPM, strummed chords and single-note runs, the tempo moving to the
// other one halfway and following a clock's small drifts after, a chord struck again the frame
// its release came, a note one frame long, and the last chord still held when the take is saved.
TEST_P(SmfWriterTempoTest, aTenMinuteTakeReadsBackAsPlayed)
{
    const double bpm = GetParam();
    const double other = bpm == 90.0 ? 150.0 : 90.0;
    Played played(bpm);
    const std::uint64_t begin = frames(3.0);
    std::uint64_t at = begin;
    int hits = 0;
    while (at < begin + frames(600.0)) {
        const std::vector<int>& chord = CHORDS[hits % 4];
        played.hit(at, LABELS[hits % 4], chord, hits % 3 == 0 ? frames(0.009) : 0);
        // Every fifth chord is struck again at the very frame of its release.
        const std::uint64_t release = at + frames(0.31 + (hits % 7) * 0.011);
        played.release(release, chord);
        if (hits % 5 == 4) {
            played.hit(release, LABELS[hits % 4], chord);
            played.release(release + frames(0.05), chord);
        }
        // An arpeggio's single notes, one of them a frame long.
        for (int step = 0; step < 3; ++step) {
            const std::uint64_t note = release + frames(0.06 + step * 0.023);
            const unsigned char pitch = static_cast<unsigned char>(72 + step * 4);
            played.send(note, { 0x91, pitch, 70 });
            played.send(note + (step == 1 ? 1 : frames(0.018)), { 0x81, pitch, 0 });
        }
        at += frames(0.55);
        if (++hits == 700)
            played.record.tempo(at - frames(0.1), other, false);
        if (hits > 700 && hits % 16 == 0)
            played.record.tempo(at, other + (hits % 32 == 0 ? 0.7 : -0.6), true);
    }
    played.hit(at, "I", CHORDS[0]);
    const std::uint64_t saved = at + frames(1.5);
    const SmfDump dump = played.save(saved);
    expectWellFormed(dump, TickMap::microsPerQuarter(bpm));
    expectOnsets(dump, played);

    // A marker at each hit, with its label, at its first note's tick.
    const std::vector<SmfDump::Event> markers = dump.of("marker");
    ASSERT_EQ(markers.size(), played.labels.size());
    std::vector<long> onTicks;
    for (const SmfDump::Event& e : dump.track(1))
        if (isOn(e))
            onTicks.push_back(e.tick);
    for (std::size_t i = 0; i < markers.size(); ++i) {
        EXPECT_EQ(markers[i].text, played.labels[i]);
        EXPECT_TRUE(std::binary_search(onTicks.begin(), onTicks.end(), markers[i].tick))
            << "marker " << i << " on no note's tick";
    }
    // The tempo moves to the other one about halfway, and follows the clock after.
    const std::vector<SmfDump::Event> tempi = dump.of("set_tempo");
    ASSERT_GE(tempi.size(), 3u);
    EXPECT_EQ(tempi[1].values[0], static_cast<long>(TickMap::microsPerQuarter(other)));
    EXPECT_NEAR(tempi[1].seconds, 700 * 0.55 - 0.1, 0.001);
    // The chord held at the save ends at the moment of saving.
    const std::vector<SmfDump::Event> chords = dump.track(1);
    std::vector<SmfDump::Event> last;
    for (const SmfDump::Event& e : chords)
        if (isOff(e))
            last.push_back(e);
    ASSERT_GE(last.size(), 3u);
    for (std::size_t i = last.size() - 3; i < last.size(); ++i)
        EXPECT_NEAR(last[i].seconds, (saved - played.start) / RATE, 0.001);
}

INSTANTIATE_TEST_SUITE_P(Tempi, SmfWriterTempoTest, testing::Values(90.0, 150.0),
    [](const testing::TestParamInfo<double>& info) {
        return "bpm" + std::to_string(static_cast<int>(info.param));
    });

// A take's messages from the silence before it (a program change, a controller) stand at tick 0
// before its first note; "all" keeps the silences between takes; a second take starts its own
// file at its first note-on.
TEST(SmfWriterTest, theSilenceBeforeATakeIsAtItsStartAndAllKeepsTheSilences)
{
    Played played(120.0);
    played.send(frames(1.0), { 0xC0, 19 });
    played.hit(frames(5.0), "I", CHORDS[0]);
    played.release(frames(6.0), CHORDS[0]);
    played.send(frames(8.0), { 0xB0, 7, 90 });
    played.hit(frames(30.0), "IV", CHORDS[1]);
    played.release(frames(31.0), CHORDS[1]);
    ASSERT_EQ(played.record.takes().size(), 2u);

    const SmfDump take = played.save(frames(40.0));
    expectWellFormed(take, 500000);
    const std::vector<SmfDump::Event> chords = take.track(1);
    ASSERT_GE(chords.size(), 3u);
    EXPECT_EQ(chords[1].kind, "control_change");
    EXPECT_EQ(chords[1].tick, 0);
    EXPECT_EQ(chords[2].kind, "note_on");
    EXPECT_EQ(chords[2].tick, 0);
    EXPECT_EQ(take.of("marker").size(), 1u);
    EXPECT_EQ(take.of("program_change").size(), 0u);

    const SmfDump all = played.save(frames(40.0), true);
    expectWellFormed(all, 500000);
    const std::vector<SmfDump::Event> marks = all.of("marker");
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].text, "I");
    EXPECT_EQ(marks[1].text, "IV");
    EXPECT_NEAR(marks[1].seconds, 25.0, 0.001);
    EXPECT_EQ(all.of("program_change").size(), 1u);
    EXPECT_NEAR(all.of("control_change")[0].seconds, 3.0, 0.001);
    EXPECT_EQ(all.track(0).back().tick, all.track(1).back().tick);
}

// System exclusive goes in whole; what no file can hold (a note message short of a byte, a data
// byte over 127, system exclusive without its end) is left out, and the file still reads.
TEST(SmfWriterTest, systemExclusiveIsKeptAndWhatNoFileHoldsIsLeftOut)
{
    Played played(120.0);
    played.hit(frames(1.0), "I", { 60 });
    played.send(frames(1.1), { 0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7 });
    played.send(frames(1.2), { 0x90, 61 });
    played.send(frames(1.3), { 0xB0, 200, 1 });
    played.send(frames(1.4), { 0xF0, 0x43, 0x10 });
    played.send(frames(1.5), { 0xE0, 0x00, 0x40 });
    played.release(frames(2.0), { 60 });
    const SmfDump dump = played.save(frames(3.0));
    expectWellFormed(dump, 500000);
    const std::vector<SmfDump::Event> sysex = dump.of("sysex");
    ASSERT_EQ(sysex.size(), 1u);
    EXPECT_EQ(sysex[0].values, std::vector<long>({ 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00 }));
    EXPECT_EQ(dump.of("control_change").size(), 0u);
    EXPECT_EQ(dump.of("pitchwheel").size(), 1u);
    EXPECT_EQ(dump.of("note_on").size(), 1u);
}
