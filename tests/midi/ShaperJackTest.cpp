// The play styles on real JACK ports, at period sizes 64 (a server of the test's own) and 1024:
// the engine and the remapper between a stand-in controller and a synthesiser that records the
// frame of everything it hears. Strum notes leave round(step x rate / 1000) frames apart, ±1,
// across cycle boundaries; arpeggio step k at round(k x step) after the hit for 256 steps, and on
// MIDI clock at the clock's own frames; and nothing is left sounding after a release mid-strum or
// mid-arpeggio, latch off, panic, a key change, a port change or quitting.
#include "midi/MidiEngine.h"

#include "JackMidiFixture.h"
#include "JackPrivateServer.h"
#include "JackTestServer.h"
#include "TestKeyState.h"
#include "TestPlaySettings.h"
#include "pad/midi/MidiRemapper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>

namespace {

using Bytes = JackMidiFixture::Bytes;
using Heard = std::vector<JackMidiSink::Message>;
using Style = PlaySettings::Style;
using Rate = PlaySettings::Rate;
using namespace std::chrono_literals;

struct Note {
    std::uint32_t frame;
    int note;
    int velocity;
};

// The note-ons and the note-offs heard, in order.
void split(const Heard& heard, std::vector<Note>& ons, std::vector<Note>& offs)
{
    for (const JackMidiSink::Message& m : heard) {
        if (m.bytes.size() != 3 || (m.bytes[0] & 0xE0) != 0x80)
            continue;
        const bool on = (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0;
        (on ? ons : offs).push_back({ m.frame, m.bytes[1], m.bytes[2] });
    }
}

// Notes a synthesiser still sounds after all it heard (all notes off and all sound off too).
int sounding(const Heard& heard)
{
    std::map<int, int> on;
    for (const JackMidiSink::Message& m : heard) {
        const Bytes& b = m.bytes;
        if (b.size() < 3)
            continue;
        const int key = (b[0] & 0x0F) * 128 + b[1];
        if ((b[0] & 0xF0) == 0x90)
            on[key] = b[2] > 0 ? 1 : 0;
        else if ((b[0] & 0xF0) == 0x80)
            on[key] = 0;
        else if ((b[0] & 0xF0) == 0xB0 && (b[1] == 0x7B || b[1] == 0x78))
            for (int note = 0; note < 128; ++note)
                on[(b[0] & 0x0F) * 128 + note] = 0;
    }
    int count = 0;
    for (const auto& [key, value] : on)
        count += value;
    return count;
}

std::int64_t offset(std::uint32_t frame, std::uint32_t from)
{
    return static_cast<std::int32_t>(frame - from);
}

std::int64_t rounded(double frames)
{
    return std::llround(frames);
}

class ShaperOnJack : public testing::TestWithParam<unsigned int> {
protected:
    void SetUp() override
    {
        PALLOMEX_REQUIRE_JACK();
        resetKeyState();
        // Where no server of the test's own can run (PipeWire's libjack), the larger period runs
        // on the shared server at whatever period it has.
        const bool own = JackPrivateServer::unavailable().empty();
        if (JackTestServer::bufferSize() != GetParam() && (own || GetParam() != 1024)) {
            PALLOMEX_REQUIRE_PRIVATE_JACK();
            _server = std::make_unique<JackPrivateServer>(GetParam());
            if (!_server->running()) {
                const std::string why = _server->output();
                if (why.find("Too many servers already active") != std::string::npos)
                    GTEST_SKIP() << "no room for a JACK server of this test's own: " << why;
                FAIL() << "jackd did not start: " << why;
            }
            if (const char* shared = std::getenv("JACK_DEFAULT_SERVER"))
                _shared = shared;
            setenv("JACK_DEFAULT_SERVER", _server->name().c_str(), 1);
        }
        if (own) {
            ASSERT_EQ(JackTestServer::bufferSize(), GetParam());
        }
        jack = std::make_unique<JackMidiFixture>();
        engine = std::make_unique<MidiEngine>();
        engine->initialize();
        remapper = std::make_unique<MidiRemapper>(*engine);
        remapper->initialize();
        engine->addListener(&remapper->listener());
        // Pad 0: C E G B; pad 1: F A C; pad 2: a lone G.
        setChord(0, { 1, 3, 5, 7 });
        setChord(1, { 4, 6, 8 });
        setChord(2, { 5 });
        ASSERT_TRUE(jack->warmUp()) << "nothing passes through the engine";
    }
    void TearDown() override
    {
        remapper.reset();
        engine.reset();
        jack.reset();
        // No client of this process stays on a server: the next test may use another one.
        JackTestServer::closeWatcher();
        if (_server) {
            setenv("JACK_DEFAULT_SERVER", _shared.c_str(), 1);
            _server.reset();
        }
        resetKeyState();
    }
    void setChord(unsigned int pad, std::vector<unsigned int> degrees)
    {
        Chord chord;
        for (unsigned int degree : degrees)
            chord.addScaleValue(degree);
        remapper->setPadChord(pad, chord);
    }
    void style(const PlaySettings& settings)
    {
        remapper->play().settings(settings);
        ASSERT_TRUE(remapper->sync());
    }
    void send(const Bytes& message) { ASSERT_TRUE(jack->controller().send(message)); }
    // Everything heard once count messages have come (bounded), and nothing more comes after a
    // marker sent behind them.
    Heard hear(std::size_t count, std::chrono::milliseconds timeout = 5000ms)
    {
        EXPECT_TRUE(jack->synth().waitForCount(count, timeout))
            << "heard " << jack->synth().messages().size() << " of " << count;
        return jack->synth().messages();
    }
    // Waits, bounded, until the synthesiser has heard count note-ons.
    bool waitForOns(std::size_t count, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            std::vector<Note> ons, offs;
            split(jack->synth().messages(), ons, offs);
            if (ons.size() >= count)
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(5ms);
        }
    }
    // Everything heard once nothing more has come for a tenth of a second (bounded).
    Heard settle()
    {
        std::size_t count = jack->synth().messages().size();
        for (int i = 0; i < 50; ++i) {
            std::this_thread::sleep_for(100ms);
            const std::size_t now = jack->synth().messages().size();
            if (now == count)
                break;
            count = now;
        }
        return jack->synth().messages();
    }
    // After a while with nothing due, what came after everything heard so far: nothing.
    void expectQuietAfter(const Heard& heard)
    {
        std::this_thread::sleep_for(300ms);
        const std::vector<Bytes> later = jack->exchange({});
        EXPECT_EQ(later.size(), heard.size()) << "more came";
    }

    std::unique_ptr<JackMidiFixture> jack;
    std::unique_ptr<MidiEngine> engine;
    std::unique_ptr<MidiRemapper> remapper;

private:
    std::unique_ptr<JackPrivateServer> _server;
    std::string _shared;
};

} // namespace

// A release mid-strum: every note still sounds, each ending its own offset after the release.
TEST_P(ShaperOnJack, StrumNotesLeaveAtTheirOwnFramesAndEndTheirOffsetAfterTheRelease)
{
    const struct {
        Style style;
        unsigned int step;
        std::vector<int> order;
    } cases[] = {
        { Style::STRUM_UP, 25, { 60, 64, 67, 71 } },
        { Style::STRUM_DOWN, 35, { 71, 67, 64, 60 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        jack->synth().clear();
        style(playStyle(c.style, c.step));
        send({ 0x90, 36, 90 });
        send({ 0x80, 36, 0 });
        const Heard heard = hear(8);
        std::vector<Note> ons, offs;
        split(heard, ons, offs);
        ASSERT_EQ(ons.size(), 4u);
        ASSERT_EQ(offs.size(), 4u);
        const double step = c.step * 48000.0 / 1000;
        EXPECT_LT(offset(offs[0].frame, ons[0].frame), rounded(3 * step)) << "not mid-strum";
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(ons[k].note, c.order[k]);
            EXPECT_EQ(ons[k].velocity, 90);
            EXPECT_EQ(offs[k].note, c.order[k]);
            EXPECT_NEAR(offset(ons[k].frame, ons[0].frame), rounded(k * step), 1) << k;
            EXPECT_NEAR(offset(offs[k].frame, offs[0].frame), rounded(k * step), 1) << k;
        }
        EXPECT_EQ(sounding(heard), 0);
        expectQuietAfter(heard);
    }
}

// 256 steps of a step that is no whole number of frames (1/32 at 297: 1212.12 frames), each at
// round(k x step) after the hit, each note half its step; a release mid-arpeggio ends its note
// at once and nothing follows.
TEST_P(ShaperOnJack, ArpeggioStepsFallOnTheHitsGridForHundredsOfStepsWithoutDrift)
{
    style(playStyle(Style::ARP_UP, 25, Rate::THIRTY_SECOND, 50));
    remapper->play().tempo(29700);
    send({ 0x90, 36, 77 });
    ASSERT_TRUE(waitForOns(257, 30s));
    send({ 0x80, 36, 0 });
    const Heard heard = settle();
    std::vector<Note> ons, offs;
    split(heard, ons, offs);
    const double step = 3 * 60.0 / 297.0 / 24 * 48000;
    const int order[] = { 60, 64, 67, 71 };
    // Each note against the step nearest to it. A cycle that ran late can make the server's frame
    // count jump: a note due in the frames it skipped comes at the next cycle's first frame, and
    // one whose cycle the synthesiser missed is lost. Only those may be off the grid.
    const std::vector<JackMidiSink::Span> skipped = jack->synth().skipped();
    const auto inSkipped = [&](std::int64_t due) {
        for (const JackMidiSink::Span& span : skipped)
            if (offset(span.first, ons[0].frame) <= due && due < offset(span.end, ons[0].frame))
                return true;
        return false;
    };
    std::int64_t last = 0;
    std::vector<std::string> wrong;
    const auto check = [&](std::int64_t got, std::int64_t want, std::int64_t due, const char* what,
                           std::int64_t k) {
        if (std::abs(got - want) > 1 && !inSkipped(due))
            wrong.push_back(std::string(what) + " " + std::to_string(k) + ": " + std::to_string(got)
                + " frames, not " + std::to_string(want));
    };
    for (std::size_t i = 1; i < ons.size(); ++i) {
        const std::int64_t got = offset(ons[i].frame, ons[0].frame);
        const std::int64_t k = rounded(got / step);
        ASSERT_GT(k, last) << i;
        check(got, rounded(k * step), rounded(k * step), "step", k);
        ASSERT_EQ(ons[i].note, order[k % 4]) << k;
        ASSERT_EQ(ons[i].velocity, 77);
        for (std::int64_t lost = last + 1; lost < k; ++lost)
            if (!inSkipped(rounded(lost * step)))
                wrong.push_back("step " + std::to_string(lost) + " not heard");
        last = k;
    }
    // Each note half its step: its off half way to the next step's frame.
    std::size_t j = 0;
    for (std::size_t i = 0; i + 1 < ons.size(); ++i) {
        while (j < offs.size() && offset(offs[j].frame, ons[i].frame) < 0)
            ++j;
        ASSERT_LT(j, offs.size());
        if (offs[j].note != ons[i].note)
            continue;
        const std::int64_t k = rounded(offset(ons[i].frame, ons[0].frame) / step);
        const std::int64_t next = rounded((k + 1) * step) - rounded(k * step);
        const std::int64_t due = rounded(k * step) + rounded(0.5 * next);
        check(offset(offs[j].frame, ons[0].frame), due, due, "off of step", k);
    }
    EXPECT_GE(last, 256);
    std::string listed;
    for (const std::string& line : wrong)
        listed += "\n  " + line;
    EXPECT_TRUE(wrong.empty()) << wrong.size()
                               << " notes off their frame, none in frames the server"
                               << " skipped (" << skipped.size() << " spans):" << listed;
    EXPECT_EQ(sounding(heard), 0);
    expectQuietAfter(heard);
}

// MIDI clock from the controller passes through; the arpeggio's step k comes at the frame of the
// (6k)-th clock after the hit (1/16), the tempo is the clock's; when the clock stops the internal
// tempo goes on at the last measured, one step every six mean clock intervals.
TEST_P(ShaperOnJack, OnMidiClockStepsComeWithTheClocksAndTheInternalTempoTakesOver)
{
    style(playStyle(Style::ARP_UP, 25, Rate::SIXTEENTH, 50));
    send({ 0xFA });
    for (int i = 0; i < 30; ++i) {
        send({ 0xF8 });
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(remapper->sync());
    EXPECT_TRUE(remapper->play().state().clock);
    send({ 0x90, 37, 100 });
    for (int i = 0; i < 37; ++i) {
        std::this_thread::sleep_for(i < 18 ? 15ms : 25ms);
        send({ 0xF8 });
    }
    send({ 0xFC });
    // The last clock long gone: the internal tempo plays on.
    ASSERT_TRUE(waitForOns(10, 10s));
    EXPECT_FALSE(remapper->play().state().clock);
    send({ 0x80, 37, 0 });
    const Heard heard = settle();

    std::vector<std::uint32_t> clocks;
    std::size_t starts = 0, stops = 0;
    for (const JackMidiSink::Message& m : heard) {
        if (m.bytes == Bytes { 0xF8 })
            clocks.push_back(m.frame);
        starts += m.bytes == Bytes { 0xFA } ? 1 : 0;
        stops += m.bytes == Bytes { 0xFC } ? 1 : 0;
    }
    EXPECT_EQ(clocks.size(), 67u) << "every clock passes through";
    EXPECT_EQ(starts, 1u);
    EXPECT_EQ(stops, 1u);
    std::vector<Note> ons, offs;
    split(heard, ons, offs);
    ASSERT_GE(ons.size(), 10u);
    const std::size_t first = 30;
    for (std::size_t k = 1; k <= 6; ++k)
        EXPECT_EQ(ons[k].frame, clocks[first + 6 * k - 1]) << k;
    const double mean = (clocks.back() - clocks[clocks.size() - 25]) / 24.0;
    const double step = 6 * mean;
    for (std::size_t k = 8; k + 1 < ons.size(); ++k)
        EXPECT_NEAR(offset(ons[k + 1].frame, ons[k].frame), rounded(step), 1) << k;
    EXPECT_EQ(
        remapper->play().state().internalTempo, PlayState::clampTempo(60.0 * 48000 / (24 * mean)));
    EXPECT_EQ(sounding(heard), 0);
}

// Latch on a block chord ends in the frame of the next hit, before its notes; on an arpeggio it
// plays on after the release until latch off.
TEST_P(ShaperOnJack, LatchedChordsEndAtTheNextHitAndLatchOffEndsALatchedArpeggio)
{
    remapper->play().latch(true);
    send({ 0x90, 36, 100 });
    send({ 0x80, 36, 0 });
    ASSERT_EQ(jack->exchange({}).size(), 4u) << "the release sent nothing";
    jack->synth().clear();
    send({ 0x90, 38, 100 });
    Heard heard = hear(5);
    ASSERT_EQ(heard.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(heard[i].bytes[0], 0x80);
    EXPECT_EQ(heard[4].bytes, (Bytes { 0x90, 67, 100 }));
    EXPECT_EQ(heard[4].frame, heard[0].frame);
    send({ 0x80, 38, 0 });
    // A second hit of the latched pad itself only ends it.
    send({ 0x90, 38, 100 });
    send({ 0x80, 38, 0 });
    EXPECT_EQ(jack->exchange({}).size(), 6u);

    jack->synth().clear();
    style(playStyle(Style::ARP_UPDOWN, 25, Rate::THIRTY_SECOND));
    remapper->play().tempo(30000);
    send({ 0x90, 37, 100 });
    send({ 0x80, 37, 0 });
    ASSERT_TRUE(waitForOns(6, 5s)) << "the latched arpeggio plays on after its release";
    remapper->play().latch(false);
    ASSERT_TRUE(remapper->sync());
    heard = settle();
    EXPECT_EQ(sounding(heard), 0);
    expectQuietAfter(heard);
}

// Panic mid-strum, a port change and quitting mid-arpeggio: everything off, nothing after.
TEST_P(ShaperOnJack, PanicAPortChangeAndQuittingLeaveNothingSounding)
{
    style(playStyle(Style::STRUM_UP, 100));
    send({ 0x90, 36, 100 });
    ASSERT_TRUE(waitForOns(1, 3s));
    remapper->panic();
    ASSERT_TRUE(remapper->sync());
    Heard heard = hear(1 + 1 + 48);
    EXPECT_EQ(sounding(heard), 0);
    send({ 0x80, 36, 0 });
    expectQuietAfter(heard);

    jack->synth().clear();
    style(playStyle(Style::ARP_UP, 25, Rate::THIRTY_SECOND));
    send({ 0x90, 37, 100 });
    ASSERT_TRUE(waitForOns(3, 3s));
    ASSERT_TRUE(remapper->handlePortChange(MidiPortChange::OUTPUT_LEAVING));
    ASSERT_TRUE(remapper->handlePortChange(MidiPortChange::OUTPUT_CHANGED));
    heard = settle();
    EXPECT_EQ(sounding(heard), 0);
    send({ 0x80, 37, 0 });
    expectQuietAfter(heard);

    jack->synth().clear();
    send({ 0x90, 38, 100 });
    ASSERT_TRUE(waitForOns(3, 3s));
    remapper.reset();
    engine->closeInput();
    EXPECT_EQ(sounding(settle()), 0) << "an arpeggio outlived the quit";
}

// A key change ends a latched chord at once; a held arpeggio plays its next steps in the new key.
TEST_P(ShaperOnJack, AKeyChangeEndsLatchedChordsAndRetunesAHeldArpeggio)
{
    remapper->play().latch(true);
    send({ 0x90, 37, 100 });
    send({ 0x80, 37, 0 });
    ASSERT_EQ(jack->exchange({}).size(), 3u);
    KeyState::INSTANCE()->key(2);
    remapper->keyChanged();
    ASSERT_TRUE(remapper->sync());
    EXPECT_EQ(jack->exchange({}).size(), 3u) << "the latched chord's three notes off";
    remapper->play().latch(false);

    jack->synth().clear();
    KeyState::INSTANCE()->key(0);
    remapper->keyChanged();
    style(playStyle(Style::ARP_UP, 25, Rate::THIRTY_SECOND));
    remapper->play().tempo(30000);
    send({ 0x90, 38, 100 });
    ASSERT_TRUE(waitForOns(3, 3s));
    KeyState::INSTANCE()->key(2);
    remapper->keyChanged();
    ASSERT_TRUE(remapper->sync());
    ASSERT_TRUE(waitForOns(6, 3s));
    send({ 0x80, 38, 0 });
    const Heard heard = settle();
    std::vector<Note> ons, offs;
    split(heard, ons, offs);
    EXPECT_EQ(ons.front().note, 67);
    EXPECT_EQ(ons.back().note, 69) << "G in C, then A in D";
    EXPECT_EQ(sounding(heard), 0);
    expectQuietAfter(heard);
}

// The velocity curve bends the controller's velocities; keyboard pads keep their 100.
TEST_P(ShaperOnJack, TheVelocityCurveAppliesToControllerPadsOnly)
{
    remapper->play().velocityCurve(VelocityCurve::Kind::SOFT);
    const std::vector<Bytes> hit = jack->exchange({ { 0x90, 38, 64 }, { 0x80, 38, 0 } });
    ASSERT_EQ(hit.size(), 2u);
    EXPECT_EQ(hit[0], (Bytes { 0x90, 67, 84 }));
    remapper->pushPad(2, true, 100);
    remapper->pushPad(2, false, 100);
    const std::vector<Bytes> key = jack->exchange({});
    ASSERT_EQ(key.size(), 2u);
    EXPECT_EQ(key[0], (Bytes { 0x90, 67, 100 }));
}

INSTANTIATE_TEST_SUITE_P(Periods, ShaperOnJack, testing::Values(64u, 1024u),
    [](const testing::TestParamInfo<unsigned int>& info) {
        return "period" + std::to_string(info.param);
    });
