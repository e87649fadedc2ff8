// The shaping stage alone, in cycles of a stand-in clock as JACK runs them (each cycle begun, its
// messages at their frames, then ended), on a real note account and an output that stamps each
// message with the frame it went out at.
#include "midi/Shaper.h"

#include "AllocationCount.h"
#include "RecordingStages.h"
#include "TestPlaySettings.h"
#include "midi/NoteTracker.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <random>

namespace {

using Message = stages::TimedSender::Message;
using Messages = std::vector<Message>;
using Style = PlaySettings::Style;
using Rate = PlaySettings::Rate;

class ShaperTest : public testing::Test {
protected:
    static constexpr std::uint64_t PERIOD = 256;

    ShaperTest()
    {
        for (unsigned int i = 0; i < 16; ++i)
            tracker.addSource();
    }
    ~ShaperTest() override { allocation::counting = false; }

    void style(
        Style style, unsigned int step = 25, Rate rate = Rate::EIGHTH, unsigned int gate = 80)
    {
        shaper.settings(playStyle(style, step, rate, gate));
    }
    // Runs whole cycles until the one holding frame t is under way.
    void openUntil(std::uint64_t t)
    {
        if (!_open) {
            clock.cycle(_next, PERIOD);
            shaper.beginCycle();
            _open = true;
        }
        while (clock.end <= t) {
            shaper.endCycle();
            _next = clock.end;
            clock.cycle(_next, PERIOD);
            shaper.beginCycle();
        }
    }
    // Every cycle up to frame t, ended.
    void runUntil(std::uint64_t t)
    {
        openUntil(t);
        shaper.endCycle();
        _next = clock.end;
        _open = false;
    }
    void message(std::uint64_t t, const MidiEvent& event)
    {
        openUntil(t);
        clock.time = t;
        shaper.input(event);
    }
    void hit(
        unsigned int pad, std::vector<int> notes, std::uint64_t t, unsigned char velocity = 100)
    {
        const MidiEvent on(0x90, static_cast<int>(36 + pad), velocity, 0);
        message(t, on);
        shaper.sound(pad, on, notes.data(), notes.size());
    }
    bool release(unsigned int pad, std::uint64_t t)
    {
        const MidiEvent off(0x80, static_cast<int>(36 + pad), 64, 0);
        message(t, off);
        return shaper.release(pad, off);
    }
    void clockAt(std::uint64_t t) { message(t, MidiEvent(0xF8, -1, -1, 0)); }
    Messages take()
    {
        Messages taken;
        taken.swap(output.sent);
        return taken;
    }
    static std::vector<std::uint64_t> onTimes(const Messages& messages)
    {
        std::vector<std::uint64_t> times;
        for (const Message& m : messages)
            if ((m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0)
                times.push_back(m.time);
        return times;
    }
    // What a synthesiser hearing the messages would still sound.
    static int sounding(const Messages& messages)
    {
        std::map<int, int> on;
        for (const Message& m : messages)
            on[m.bytes[1]] += ((m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0) ? 1 : -1;
        int count = 0;
        for (const auto& [note, n] : on)
            count += n != 0 ? 1 : 0;
        return count;
    }

    stages::SteppingClock clock;
    stages::TimedSender output { clock };
    NoteTracker tracker { output };
    Shaper shaper { tracker, clock };

private:
    std::uint64_t _next = 0;
    bool _open = false;
};

} // namespace

TEST_F(ShaperTest, BlockPassesEveryChordWholeAtItsHitsFrame)
{
    hit(0, { 60, 64, 67 }, 100);
    release(0, 900);
    runUntil(2000);
    const Messages expected
        = { { 100, { 0x90, 60, 100 } }, { 100, { 0x90, 64, 100 } }, { 100, { 0x90, 67, 100 } },
              { 900, { 0x80, 60, 64 } }, { 900, { 0x80, 64, 64 } }, { 900, { 0x80, 67, 64 } } };
    EXPECT_EQ(take(), expected) << "the release keeps its own form, as before";
    EXPECT_EQ(clock.wake, UINT64_MAX) << "nothing waits";
}

// Across cycle boundaries, each strum note at its own frame: round(k x step x rate / 1000).
TEST_F(ShaperTest, AStrumsNotesGoOutAtTheirOwnFramesInTheCyclesTheyFallIn)
{
    for (const double rate : { 48000.0, 44100.0 }) {
        SCOPED_TRACE(rate);
        clock.units = rate;
        style(Style::STRUM_UP, 25);
        const std::uint64_t hitAt = clock.end + 1000 + 77;
        hit(2, { 72, 60, 64, 67, 71, 74 }, hitAt, 99);
        EXPECT_EQ(clock.wake, UINT64_MAX) << "the wake is set at the cycle's end";
        runUntil(hitAt);
        EXPECT_EQ(clock.wake, hitAt + static_cast<std::uint64_t>(std::llround(25 * rate / 1000)));
        release(2, hitAt + 2000);
        runUntil(hitAt + 20000);
        const Messages sent = take();
        const std::vector<std::uint64_t> ons = onTimes(sent);
        ASSERT_EQ(ons.size(), 6u);
        for (std::size_t k = 0; k < ons.size(); ++k)
            EXPECT_EQ(
                ons[k] - hitAt, static_cast<std::uint64_t>(std::llround(k * 25 * rate / 1000)));
        for (const Message& m : sent) {
            if ((m.bytes[0] & 0xF0) == 0x90) {
                EXPECT_EQ(m.bytes[2], 99) << "every note at the hit's velocity";
            }
        }
        EXPECT_EQ(sounding(sent), 0);
        EXPECT_TRUE(tracker.silent());
        std::uint64_t last = 0;
        for (const Message& m : sent) {
            EXPECT_GE(m.time, last) << "in frame order";
            last = m.time;
        }
    }
}

TEST_F(ShaperTest, AStyleAppliesFromTheNextHitAndStrumAlternateStartsAgainAtUpOnALoad)
{
    style(Style::STRUM_ALTERNATE, 10);
    const auto firstNote = [this](std::uint64_t t) {
        hit(0, { 60, 64, 67 }, t);
        const int note = take().at(0).bytes[1];
        release(0, t + 10);
        runUntil(t + 5000);
        take();
        return note;
    };
    EXPECT_EQ(firstNote(1000), 60);
    EXPECT_EQ(firstNote(10000), 67);
    EXPECT_EQ(firstNote(20000), 60);
    PlaySettings settings = shaper.settings();
    shaper.settings(settings, true);
    EXPECT_EQ(firstNote(30000), 60) << "a load starts again at up";
    EXPECT_EQ(firstNote(40000), 67);

    // A held strum keeps strumming its notes after a switch to block; the next hit is block.
    hit(1, { 50, 55 }, 50000);
    style(Style::BLOCK);
    hit(2, { 40, 43 }, 50100);
    runUntil(60000);
    EXPECT_EQ(onTimes(take()), std::vector<std::uint64_t>({ 50000, 50100, 50100, 50480 }));
}

// The latch: a release sends nothing; the next hit of any pad ends every latched chord, in its
// own frame before its notes; a latched pad's own next hit only ends it; latch off releases.
TEST_F(ShaperTest, TheLatchHoldsReleasedChordsUntilTheNextHitOrUntilItIsOff)
{
    shaper.latch(true);
    hit(0, { 60, 64 }, 100);
    EXPECT_TRUE(release(0, 200));
    runUntil(5000);
    EXPECT_EQ(take().size(), 2u) << "the release sent nothing";
    EXPECT_TRUE(shaper.latched(0));

    hit(1, { 67 }, 5100);
    const Messages ended
        = { { 5100, { 0x80, 60, 0 } }, { 5100, { 0x80, 64, 0 } }, { 5100, { 0x90, 67, 100 } } };
    EXPECT_EQ(take(), ended);
    EXPECT_FALSE(shaper.latched(0));
    release(1, 5200);
    EXPECT_TRUE(shaper.latched(1));
    // Its own next hit only ends it (the pads stage sounds nothing for it).
    hit(1, {}, 5300);
    EXPECT_EQ(take(), Messages({ { 5300, { 0x80, 67, 0 } } }));
    EXPECT_FALSE(release(1, 5400) && !output.sent.empty());

    // Two latched, then latch off: both released as their releases would have been.
    hit(2, { 70 }, 6000);
    hit(3, { 72 }, 6000);
    release(2, 6100);
    release(3, 6100);
    take();
    shaper.latch(false);
    EXPECT_EQ(take().size(), 2u);
    EXPECT_FALSE(shaper.latched(2) || shaper.latched(3));
    EXPECT_TRUE(tracker.silent());
}

TEST_F(ShaperTest, ALatchedStrumEndsAtOnceAndALatchedArpeggioPlaysOnUntilTheNextHit)
{
    shaper.latch(true);
    style(Style::STRUM_UP, 25);
    hit(0, { 60, 64, 67, 71 }, 0);
    release(0, 100);
    runUntil(1500);
    EXPECT_EQ(onTimes(take()), std::vector<std::uint64_t>({ 0, 1200 }));
    style(Style::ARP_UP, 25, Rate::SIXTEENTH);
    hit(1, { 48, 52 }, 1600);
    // The strum's sounding notes off at the hit, its waiting ones never; then the arpeggio.
    const Messages atHit
        = { { 1600, { 0x80, 60, 0 } }, { 1600, { 0x80, 64, 0 } }, { 1600, { 0x90, 48, 100 } } };
    EXPECT_EQ(take(), atHit);
    release(1, 1700);
    runUntil(1600 + 6000 * 4);
    EXPECT_EQ(onTimes(take()).size(), 4u) << "the latched arpeggio plays on";
    style(Style::BLOCK);
    hit(2, { 30 }, 1600 + 6000 * 4 + 10);
    const Messages stopped = take();
    ASSERT_EQ(stopped.size(), 2u);
    EXPECT_EQ(stopped[0].bytes[0], 0x80);
    EXPECT_EQ(stopped[1], Message({ 1600 + 6000 * 4 + 10, { 0x90, 30, 100 } }));
    runUntil(100000);
    EXPECT_TRUE(take().empty()) << "the arpeggio stopped";
}

TEST_F(ShaperTest, AKeyChangeEndsLatchedChordsAtOnceAndAHeldArpeggioPlaysItsNextStepsRetuned)
{
    shaper.latch(true);
    hit(0, { 60 }, 0);
    release(0, 10);
    style(Style::ARP_UP, 25, Rate::SIXTEENTH);
    hit(1, { 62, 65 }, 50);
    runUntil(6100);
    take();
    shaper.endLatched();
    EXPECT_TRUE(take().empty()) << "a hit had ended the block chord already";
    release(1, 6200);
    EXPECT_TRUE(shaper.latched(1));
    openUntil(6300);
    clock.time = 6300;
    shaper.endLatched();
    EXPECT_EQ(take(), Messages({ { 6300, { 0x80, 65, 0 } } }));

    shaper.latch(false);
    hit(2, { 60, 64 }, 20000);
    const int retuned[] = { 61, 65 };
    shaper.retune(2, retuned, 2);
    runUntil(20000 + 6000 * 2);
    EXPECT_EQ(onTimes(take()).size(), 3u);
    std::vector<int> notes;
    runUntil(20000 + 6000 * 3);
    for (const Message& m : take())
        if (m.bytes[0] == 0x90)
            notes.push_back(m.bytes[1]);
    EXPECT_EQ(notes, std::vector<int>({ 61 }));
}

// Panic, a port change and quitting turn every note off whole: what waits is forgotten, what the
// latch holds too, and nothing sounds afterwards.
TEST_F(ShaperTest, SilenceAndReleaseAllForgetEverythingThatWaits)
{
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        const std::uint64_t t = 100000 * (way + 1);
        shaper.latch(way == 2);
        style(Style::STRUM_DOWN, 50);
        hit(0, { 60, 64, 67 }, t);
        release(0, t + 50);
        style(Style::ARP_UPDOWN, 25, Rate::THIRTY_SECOND);
        hit(1, { 70, 74 }, t + 100);
        openUntil(t + 200);
        clock.time = t + 200;
        if (way == 0)
            shaper.silence(true);
        else
            shaper.releaseAll();
        runUntil(t + 50000);
        EXPECT_EQ(sounding(take()), 0);
        EXPECT_EQ(shaper.waiting(), 0u);
        EXPECT_FALSE(shaper.latched(0));
        EXPECT_TRUE(tracker.silent());
        release(1, t + 50001);
        EXPECT_TRUE(take().empty()) << "its release sends nothing";
    }
}

// A block hit on a pad whose strum still rings: the whole release before the chord takes the
// tail, and the tail's own offs never cut the new chord.
TEST_F(ShaperTest, ABlockChordAfterAStrumOfThePadIsNotCutByTheStrumsTail)
{
    style(Style::STRUM_UP, 100);
    hit(0, { 60, 64, 67 }, 0);
    release(0, 100);
    style(Style::BLOCK);
    hit(0, { 64, 67 }, 200);
    runUntil(50000);
    const Messages sent = take();
    EXPECT_EQ(sent.back().time, 200u) << "nothing after the block chord's notes";
    release(0, 60000);
    EXPECT_EQ(sounding(sent) - 2, 0);
    EXPECT_TRUE(tracker.silent());
}

// MIDI clock: the tempo follows the mean of the last 24 intervals, the arpeggio steps on clock
// counts, and a stopped clock hands over to the internal tempo in the cycle half a second later.
TEST_F(ShaperTest, MidiClockSetsTheTempoAndItsSourceAndStoppingHandsBack)
{
    std::uint64_t t = 1000;
    for (int i = 0; i < 30; ++i, t += 1200)
        clockAt(t);
    PlayState state = shaper.state();
    EXPECT_TRUE(state.clock);
    EXPECT_EQ(state.tempo, 10000u) << "1200 frames a clock at 48 kHz: 100 beats a minute";
    EXPECT_EQ(state.internalTempo, 12000u);
    style(Style::ARP_UP, 25, Rate::EIGHTH);
    hit(0, { 60, 64 }, t - 600);
    for (int i = 0; i < 24; ++i, t += 1200)
        clockAt(t);
    EXPECT_EQ(onTimes(take()),
        std::vector<std::uint64_t>({ t - 24 * 1200 - 600, t - 13 * 1200, t - 1200 }));
    const std::uint64_t last = t - 1200;
    runUntil(last + 24000 - 1);
    EXPECT_TRUE(shaper.state().clock);
    EXPECT_EQ(clock.wake, last + 24000) << "a wake for the hand-over";
    runUntil(last + 24000 + PERIOD);
    state = shaper.state();
    EXPECT_FALSE(state.clock);
    EXPECT_EQ(state.internalTempo, 10000u);
    EXPECT_EQ(state.tempo, 10000u);
    release(0, last + 30000);
}

TEST_F(ShaperTest, ControlsChangeWhatIsPublished)
{
    PlayState state = shaper.state();
    EXPECT_EQ(state, PlayState {});
    shaper.nextStyle();
    EXPECT_EQ(shaper.state().settings.style, Style::STRUM_UP);
    shaper.previousStyle();
    shaper.previousStyle();
    EXPECT_EQ(shaper.state().settings.style, Style::ARP_UPDOWN);
    shaper.toggleLatch();
    EXPECT_TRUE(shaper.state().latch);
    shaper.tempo(9000);
    EXPECT_EQ(shaper.state().internalTempo, 9000u);
    EXPECT_EQ(shaper.state().tempo, 9000u);
    PlaySettings bad;
    bad.step = 7;
    shaper.settings(bad);
    EXPECT_EQ(shaper.state().settings.style, Style::ARP_UPDOWN)
        << "invalid settings change nothing";
    // Taps at the clock's time: half a second apart is 120.
    for (std::uint64_t at : { 48000u, 72000u, 96000u }) {
        clock.time = at;
        shaper.tapTempo();
    }
    EXPECT_EQ(shaper.state().internalTempo, 12000u);
}

TEST_F(ShaperTest, AFullQueueIsCountedAndTheNotesThatSoundedEnd)
{
    style(Style::STRUM_UP, 100);
    std::vector<int> chord;
    for (int i = 0; i < 128; ++i)
        chord.push_back(i);
    for (int round = 0; round < 5; ++round)
        for (unsigned int pad = 0; pad < 16; ++pad) {
            hit(pad, chord, 1000 + round * 100 + pad);
            release(pad, 1000 + round * 100 + pad + 1);
        }
    EXPECT_GT(shaper.droppedNotes(), 0u);
    runUntil(128 * 4800 + 10000);
    EXPECT_EQ(sounding(take()), 0);
    EXPECT_TRUE(tracker.silent());
}

TEST_F(ShaperTest, CyclesAllocateNothing)
{
    runUntil(1000);
    output.record = false;
    const int chord[] = { 60, 64, 67, 70 };
    const MidiEvent on(0x90, 36, 100, 0), off(0x80, 36, 0, 0), tick(0xF8, -1, -1, 0);
    allocation::count = 0;
    allocation::counting = true;
    for (std::uint64_t t = 2000; t < 400000; t += 20000) {
        style(t % 40000 == 2000 ? Style::STRUM_DOWN : Style::ARP_UPDOWN, 25, Rate::THIRTY_SECOND);
        const unsigned int pad = static_cast<unsigned int>(t / 20000 % 16);
        message(t, on);
        shaper.sound(pad, on, chord, 4);
        message(t + 500, tick);
        message(t + 5000, off);
        shaper.release(pad, off);
        runUntil(t + 19000);
    }
    allocation::counting = false;
    EXPECT_EQ(allocation::count.load(), 0u);
    EXPECT_GE(output.count, 10u * 8 + 10u * 2)
        << "every strum whole, every arpeggio at least its hit";
    EXPECT_TRUE(tracker.silent());
}

// A long random session of hits, releases, style, latch and tempo changes, MIDI clock, silences
// and key changes: the output goes in time order, never sounds a sounding note again nor turns
// off one not sounding, and once the latch is off, every pad released and the tails played out,
// nothing sounds.
TEST_F(ShaperTest, ARandomSessionKeepsTheAccountAndEndsSilent)
{
    std::mt19937 random(11);
    const auto pick = [&random](unsigned int n) { return static_cast<unsigned int>(random() % n); };
    std::array<bool, 16> held {};
    std::uint64_t t = 1000;
    for (int op = 0; op < 4000; ++op) {
        t += pick(3000);
        const unsigned int pad = pick(16);
        switch (pick(12)) {
        case 0:
        case 1:
        case 2: {
            std::vector<int> notes;
            for (unsigned int n = pick(5); n > 0; --n)
                notes.push_back(48 + static_cast<int>(pick(30)));
            const MidiEvent on(
                0x90, static_cast<int>(36 + pad), 1 + static_cast<int>(pick(127)), 0);
            message(t, on);
            // A latched pad's own hit only ends it, as the pads stage plays it.
            shaper.sound(pad, on, notes.data(), shaper.latched(pad) ? 0 : notes.size());
            held[pad] = true;
            break;
        }
        case 3:
        case 4:
        case 5:
            if (held[pad]) {
                release(pad, t);
                held[pad] = false;
            }
            break;
        case 6:
            style(static_cast<Style>(pick(PlaySettings::STYLE_COUNT)), 5 * pick(21),
                static_cast<Rate>(pick(PlaySettings::RATE_COUNT)), 10 + 10 * pick(10));
            break;
        case 7:
            openUntil(t);
            shaper.latch(pick(2) == 0);
            break;
        case 8:
            for (unsigned int n = pick(30); n > 0; --n, t += 400 + pick(400))
                clockAt(t);
            break;
        case 9:
            openUntil(t);
            shaper.tempo(2000 + 100 * pick(281));
            break;
        case 10:
            openUntil(t);
            if (pick(4) == 0) {
                clock.time = t;
                shaper.silence(true);
            } else {
                shaper.endLatched();
            }
            break;
        default: {
            openUntil(t);
            const int retuned[] = { 50 + static_cast<int>(pick(20)), 70 };
            shaper.retune(pad, retuned, 2);
            break;
        }
        }
    }
    openUntil(t);
    shaper.latch(false);
    for (unsigned int pad = 0; pad < 16; ++pad)
        if (held[pad])
            release(pad, t + pad);
    runUntil(t + 48000 * 10);

    std::map<int, bool> on;
    std::uint64_t last = 0;
    for (const Message& m : output.sent) {
        ASSERT_GE(m.time, last) << "out of time order";
        last = m.time;
        if ((m.bytes[0] & 0xE0) != 0x80)
            continue;
        const int key = (m.bytes[0] & 0x0F) * 128 + m.bytes[1];
        const bool sounds = (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0;
        ASSERT_NE(on[key], sounds) << (sounds ? "sounded again: " : "off, not sounding: ")
                                   << int(m.bytes[1]) << " at " << m.time;
        on[key] = sounds;
    }
    for (const auto& [key, sounding] : on)
        EXPECT_FALSE(sounding) << "left sounding: " << key % 128;
    EXPECT_TRUE(tracker.silent());
    EXPECT_EQ(shaper.waiting(), 0u);
    EXPECT_GT(output.sent.size(), 1000u);
}
