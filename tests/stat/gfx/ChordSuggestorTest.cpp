/*
 * Checks which pads and selector items light up when a pad is hit, how strongly, and that a
 * release clears them. Each test gives pads chords, sends hits through the remapper, drains the
 * events and compares states and colours with the expected strength. Degrees are 1-based in chords
 * but 0-based in the statistics and strengths, and selector row r holds degree r + 1. Counting
 * needs play mode, so the tests build their history there and usually hit in edit mode afterwards.
 * The global allocation operators are replaced as well, so that one test can count allocations.
 */
#include "stat/gfx/ChordSuggestor.h"

#include "TestChords.h"
#include "TestKeyState.h"
#include "key/KeyState.h"
#include "midi/MidiEngine.h"
#include "midi/MidiEvent.h"
#include "pad/controller/PadController.h"
#include "pad/gfx/PadControllerObject.h"
#include "pad/midi/MidiRemapper.h"
#include "select/ChordSelector.h"
#include "stat/PadStatistics.h"
#include "stat/gfx/PadStatBoxPlot.h"
#include "util/CommonUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

// Counts the allocations made while a test asks for it, to prove the pad-event path makes none.
namespace {
// Atomic because the replaced operators serve every thread of the program. It starts false, so
// allocations outside a test's window are not counted.
std::atomic<bool> countingAllocations { false };
std::atomic<long> allocations { 0 };
}

namespace {
// Uses malloc, since calling new here would recurse. A size of 0 is raised to 1 because new must
// return a non-null pointer for an empty request, while malloc(0) may return null. Failure comes
// back as null, and each operator reports it in its own way.
void* counted(std::size_t size)
{
    if (countingAllocations.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
}

// The whole family, so that every allocation and release of the program pairs up.
void* operator new(std::size_t size)
{
    if (void* p = counted(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = counted(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms hand a failed allocation back as null instead of throwing.
    return counted(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return counted(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
// The size is not needed, as free finds the block from the pointer alone.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

namespace {

QColor padGlow(float strength)
{
    return CommonUtil::mixColors(PadObject::IDLE_COLOR, PadObject::SUGGEST_COLOR, strength);
}

QColor itemGlow(float strength)
{
    return CommonUtil::mixColors(ChordItem::IDLE_COLOR, ChordItem::SUGGEST_COLOR, strength);
}

// Column indices of the selector's library.
const unsigned int NOTE = 0, TRIAD = 4, SEVENTH = 5;

// Real pads, grid, selector and statistics, with the listeners in start-up order.
class ChordSuggestorTest : public ::testing::Test {
protected:
    // The suggestor takes references to the other members, so they must be declared before it:
    // members are built in declaration order, whatever the initialiser list says.
    ChordSuggestorTest()
        : pads(engine)
        , selector(engine, pads.remapper())
        , suggestor(pads.remapper(), pads.padControllerObject(), selector, statistics)
    {
        pads.remapper().countInto(&statistics);
        pads.remapper().addPadEventListener(&suggestor);
    }
    // The key state is a process-wide singleton, so it is reset on both sides of a test to keep
    // play mode from leaking into the next one.
    void SetUp() override { resetKeyState(); }
    void TearDown() override { resetKeyState(); }

    void setPad(unsigned int id, std::initializer_list<unsigned int> degrees)
    {
        Chord chord = chordOf(degrees);
        pads.remapper().setPadChord(id, chord);
    }
    // Draining at once means the grid and the suggestor have handled the event when this returns,
    // so a test can check the glows on the next line. Pad id maps to note 36 + id, for example pad
    // 3 to note 39.
    void send(unsigned int id, int status, int velocity = 100)
    {
        MidiEvent event(status, 36 + static_cast<int>(id), velocity, 0);
        pads.remapper().sendPadMidi(id, event);
        pads.drainEvents();
    }
    void hit(unsigned int id) { send(id, 0x90); }
    void release(unsigned int id) { send(id, 0x80, 64); }
    // Hits and releases pads on these 1-based roots in play mode, on pad 15; then edit mode
    // again, so that the test's own hits count nothing.
    void playRoots(std::initializer_list<unsigned int> roots)
    {
        KeyState::INSTANCE()->playMode(true);
        for (unsigned int root : roots) {
            // Pad 15 is given a new triad for each root: root 5 gives 5, 7, 9.
            setPad(15, { root, root + 2, root + 4 });
            hit(15);
            release(15);
        }
        // Pad 15 would otherwise keep the last triad and could glow in the test that follows.
        pads.remapper().clearPad(15);
        KeyState::INSTANCE()->playMode(false);
    }

    PadObject& pad(unsigned int id)
    {
        return pads.padControllerObject().pad(static_cast<int>(id)).padObject;
    }
    ChordItem::Look item(unsigned int column, unsigned int row)
    {
        return selector.getColumn(column)->item(row).look();
    }
    // A strength of 0 still expects the SUGGEST state, only with the colour mixed at 0. Selector
    // items differ: at strength 0 they are not suggested at all.
    void expectPadGlow(unsigned int id, float strength)
    {
        EXPECT_EQ(pad(id).state, PadObject::SUGGEST) << "pad " << id;
        EXPECT_EQ(pad(id).baseColor(), padGlow(strength)) << "pad " << id;
    }
    void expectItemGlow(unsigned int column, unsigned int row, float strength)
    {
        const ChordItem::Look look = item(column, row);
        EXPECT_TRUE(look.suggested) << column << "/" << row;
        EXPECT_EQ(look.color, itemGlow(strength)) << column << "/" << row;
    }
    void expectItemDark(unsigned int column, unsigned int row)
    {
        EXPECT_FALSE(item(column, row).suggested) << column << "/" << row;
    }
    // Nothing glows any more: pads idle or hit, no item suggested.
    void expectNoGlow()
    {
        for (unsigned int id = 0; id < 16; ++id)
            EXPECT_NE(pad(id).state, PadObject::SUGGEST) << "pad " << id;
        for (unsigned int c = 0; c < selector.columnCount(); ++c)
            for (unsigned int r = 0; r < 8; ++r)
                expectItemDark(c, r);
    }

    MidiEngine engine;
    PadController pads;
    ChordSelector selector;
    PadStatistics statistics;
    ChordSuggestor suggestor;
};

} // namespace

// The expected strength is the share of a chord's notes that fall in a suggested triad, with
// octaves folded together: 1, 3, 5, 7 has three of four notes in I, hence 0.75, and 2, 9 counts as
// two hits of two in II, hence 1.
TEST_F(ChordSuggestorTest, tonalHitOnTheTonicLightsItsSuccessorsAndPartialMatches)
{
    setPad(0, { 1, 3, 5 });
    setPad(1, { 4, 6, 8 });
    setPad(2, { 7, 9, 11 });
    setPad(3, { 1, 3, 5, 7 });
    setPad(4, { 3 });
    setPad(6, { 2, 4, 6, 8 });
    setPad(7, { 8, 10, 12 });
    // Repeated degree classes count once per copy, as Chord::compare counts them.
    setPad(8, { 1, 8 });
    setPad(9, { 3, 3, 10 });
    setPad(10, { 2, 9 });
    hit(0);
    EXPECT_EQ(pad(0).state, PadObject::HIT) << "the hit pad never glows";
    expectPadGlow(1, 1.0f);
    // VII folds to 7, 2, 4 and shares 2 and 4 with the suggested II, so this also pins down that
    // two notes of three are not enough to light a pad.
    EXPECT_EQ(pad(2).state, PadObject::IDLE) << "VII follows no I in the tonal table";
    expectPadGlow(3, 0.75f);
    expectPadGlow(4, 1.0f);
    EXPECT_EQ(pad(5).state, PadObject::IDLE) << "empty pad";
    expectPadGlow(6, 0.75f);
    expectPadGlow(7, 1.0f);
    expectPadGlow(8, 1.0f);
    expectPadGlow(9, 1.0f);
    expectPadGlow(10, 1.0f);

    for (unsigned int row : { 0u, 2u, 3u, 5u, 1u, 4u, 7u })
        expectItemGlow(TRIAD, row, 1.0f);
    expectItemDark(TRIAD, 6);
    expectItemGlow(SEVENTH, 0, 0.75f);
    // Every single note glows, even 7, whose own triad is dark, because it also belongs to
    // suggested triads such as V (5, 7, 9).
    for (unsigned int row = 0; row < 8; ++row)
        expectItemGlow(NOTE, row, 1.0f);

    release(0);
    expectNoGlow();
}

// The hit chord's own root is among its successors here, so pad 3, a copy of it, glows while pad 0
// itself stays hit. V shares 7 and 2 with VII, again two notes of three, and stays idle.
TEST_F(ChordSuggestorTest, tonalHitOnTheSeventhDegreeLightsOnlyVIIAndI)
{
    setPad(0, { 7, 9, 11 });
    setPad(1, { 1, 3, 5 });
    setPad(2, { 4, 6, 8 });
    setPad(3, { 7, 9, 11 });
    setPad(4, { 5, 7, 9 });
    hit(0);
    expectPadGlow(1, 1.0f);
    expectPadGlow(3, 1.0f);
    EXPECT_EQ(pad(2).state, PadObject::IDLE);
    EXPECT_EQ(pad(4).state, PadObject::IDLE);
    for (unsigned int row = 0; row < 8; ++row) {
        if (row == 0 || row == 6 || row == 7)
            expectItemGlow(TRIAD, row, 1.0f);
        else
            expectItemDark(TRIAD, row);
    }
    release(0);
    expectNoGlow();
}

TEST_F(ChordSuggestorTest, statisticalModeLightsByHowOftenEachRootFollowed)
{
    playRoots({ 1, 4, 1, 4, 1, 4, 1, 5 });
    ASSERT_EQ(statistics.count(0, 3), 3u);
    ASSERT_EQ(statistics.count(0, 4), 1u);
    suggestor.mode(SuggestMode::STATISTICAL);
    EXPECT_EQ(suggestor.mode(), SuggestMode::STATISTICAL);
    setPad(0, { 1, 3, 5 });
    setPad(1, { 4, 6, 8 });
    setPad(2, { 5, 7, 9 });
    setPad(3, { 2, 4, 6 });
    hit(0);
    expectPadGlow(1, 0.9375f);
    expectPadGlow(2, 0.4375f);
    // II never followed I, so its pad is in the suggest state at strength 0, while its selector
    // item below is dark.
    expectPadGlow(3, 0.0f);
    expectItemGlow(TRIAD, 3, 0.9375f);
    expectItemGlow(TRIAD, 4, 0.4375f);
    for (unsigned int row : { 0u, 1u, 2u, 5u, 6u, 7u })
        expectItemDark(TRIAD, row);
    release(0);
    expectNoGlow();
}

TEST_F(ChordSuggestorTest, aChordLightsAtItsStrongestMatchNotTheLastOne)
{
    // I -> IV three times, I -> V once: holding I suggests IV strongly and II, VI, VII not at
    // all. A single IV, and IV 7, match those too; their IV match wins.
    playRoots({ 1, 4, 1, 4, 1, 4, 1, 5 });
    suggestor.mode(SuggestMode::STATISTICAL);
    setPad(0, { 1, 3, 5 });
    setPad(1, { 4 });
    setPad(2, { 4, 6, 8, 10 });
    setPad(3, { 2, 4, 6, 8 });
    hit(0);
    expectPadGlow(1, 0.9375f);
    // Strength times share: 4, 6, 8, 10 has three of its four notes in IV, so 0.9375 * 3 / 4 =
    // 0.703125. It matches VI equally well, but VI has strength 0.
    expectPadGlow(2, 0.9375f * 3 / 4);
    // 2, 4, 6, 8 contains all of II at strength 0 and all of IV at 0.9375; the larger product is
    // the one expected.
    expectPadGlow(3, 0.9375f * 3 / 4);
    expectItemGlow(NOTE, 3, 0.9375f);
    expectItemGlow(SEVENTH, 3, 0.9375f * 3 / 4);
    expectItemGlow(SEVENTH, 1, 0.9375f * 3 / 4);
    release(0);
    expectNoGlow();
}

TEST_F(ChordSuggestorTest, learnedModeLightsItsFirstChoiceBrightest)
{
    // Three rounds of I V VI IV, then a closing I, so the pad held below carries the root that was
    // played last.
    playRoots({ 1, 5, 6, 4, 1, 5, 6, 4, 1, 5, 6, 4, 1 });
    suggestor.mode(SuggestMode::LEARNED);
    setPad(0, { 1, 3, 5 });
    setPad(1, { 5, 7, 9 });
    setPad(2, { 6, 8, 10 });
    setPad(3, { 4, 6, 8 });
    setPad(4, { 7, 9, 11 });
    std::array<float, 7> strengths {};
    // Asks for the strengths after root index 0, which is I. The same numbers then serve as the
    // expected glows, so the pads are checked against what the suggestor itself reports.
    suggestor.strengths(0, strengths);
    EXPECT_FLOAT_EQ(strengths[4], 1.0f) << "the loop's I goes on to V";
    EXPECT_FLOAT_EQ(strengths[0], 0.0f) << "the held root";
    hit(0);
    expectPadGlow(1, 1.0f);
    for (unsigned int id : { 2u, 3u, 4u }) {
        // Subtracting one turns the 1-based root into an index: pad 2 on VI reads strengths[5].
        // The bounds require a visible glow that stays clearly behind the first choice.
        const float glow = strengths[pads.remapper().padData(id).chord().root() - 1];
        EXPECT_GT(glow, 0.0f) << "pad " << id;
        EXPECT_LT(glow, 0.5f) << "pad " << id;
        expectPadGlow(id, glow);
    }
    expectItemGlow(TRIAD, 4, 1.0f);
    release(0);
    expectNoGlow();
}

TEST_F(ChordSuggestorTest, statisticalModeWithoutCountsLightsNothing)
{
    suggestor.mode(SuggestMode::STATISTICAL);
    setPad(0, { 3, 5, 7 });
    setPad(1, { 4, 6, 8 });
    hit(0);
    // With no counts there is no share to work out, and the strength comes out as 0 rather than
    // failing. The pad is still put in the suggest state.
    expectPadGlow(1, 0.0f);
    for (unsigned int c = 0; c < selector.columnCount(); ++c)
        for (unsigned int r = 0; r < 8; ++r)
            expectItemDark(c, r);
}

TEST_F(ChordSuggestorTest, emptyPadLightsNothing)
{
    setPad(1, { 1, 3, 5 });
    hit(0);
    release(0);
    // Pad 2 is left held, which expectNoGlow accepts because it rules out only the suggest state.
    hit(2);
    expectNoGlow();
    EXPECT_EQ(pad(1).state, PadObject::IDLE);
}

TEST_F(ChordSuggestorTest, heldPadKeepsItsHitLookThroughOtherPadsHitsAndReleases)
{
    setPad(0, { 1, 3, 5 });
    setPad(1, { 4, 6, 8 });
    setPad(2, { 6, 8, 10 });
    hit(1);
    // IV is a suggested successor of I, but pad 1 is already down, and being hit takes precedence
    // over glowing.
    hit(0);
    EXPECT_EQ(pad(1).state, PadObject::HIT);
    expectPadGlow(2, 1.0f);
    release(0);
    EXPECT_EQ(pad(1).state, PadObject::HIT) << "not reset to idle by another pad's release";
    // Releasing pad 0 clears the glow although pad 1 is still held.
    EXPECT_EQ(pad(2).state, PadObject::IDLE);
    release(1);
    EXPECT_EQ(pad(1).state, PadObject::IDLE);
}

TEST_F(ChordSuggestorTest, modeSwitchWhileHeldKeepsTheGlowsAndTheReleaseClearsThem)
{
    playRoots({ 1, 7, 1, 4 });
    setPad(0, { 1, 3, 5 });
    setPad(1, { 7, 9, 11 });
    setPad(2, { 4, 6, 8 });
    setPad(3, { 6, 8, 10 });

    struct Case {
        bool hitInStats;
    };
    for (const Case c : { Case { false }, Case { true } }) {
        SCOPED_TRACE(c.hitInStats ? "statistical, then tonal" : "tonal, then statistical");
        suggestor.mode(c.hitInStats ? SuggestMode::STATISTICAL : SuggestMode::TONAL);
        hit(0);
        // Taken before the mode switch, so that the comparison below shows whether the switch
        // repainted anything.
        const QColor seventh = pad(1).baseColor(), fourth = pad(2).baseColor();
        const PadObject::State seventhState = pad(1).state;
        if (c.hitInStats) {
            expectPadGlow(1, 0.75f);
            expectPadGlow(2, 0.75f);
        } else {
            EXPECT_EQ(pad(1).state, PadObject::IDLE);
            expectPadGlow(2, 1.0f);
            expectPadGlow(3, 1.0f);
        }
        // Switches to the mode opposite to the one used for the hit; only the next hit is expected
        // to use it.
        suggestor.mode(!c.hitInStats ? SuggestMode::STATISTICAL : SuggestMode::TONAL);
        EXPECT_EQ(pad(1).state, seventhState);
        EXPECT_EQ(pad(1).baseColor(), seventh);
        EXPECT_EQ(pad(2).baseColor(), fourth) << "the switch leaves the glows as they are";
        release(0);
        expectNoGlow();
    }
}

TEST_F(ChordSuggestorTest, releaseOfAPadClearedWhileHeldStillClearsItsGlows)
{
    setPad(0, { 1, 3, 5 });
    setPad(1, { 4, 6, 8 });
    hit(0);
    expectPadGlow(1, 1.0f);
    // The pad has no chord left by the time it is released, so clearing the glows cannot rely on
    // looking that chord up.
    pads.clearPad(0);
    release(0);
    expectNoGlow();
}

// While the selector borrows from Minor in C major, its items glow when they hold a suggested
// degree's triad in that mode, as they do in the current one; borrowed pads glow, light, and are
// counted by their degree, like every chord.
TEST_F(ChordSuggestorTest, borrowedChordsAndABorrowingSelectorGlowAndCountByDegree)
{
    selector.sourceMode(MINOR);
    ASSERT_EQ(selector.borrowedMode(), MINOR);
    setPad(0, { 1, 3, 5 });
    for (unsigned int id : { 1u, 2u }) {
        // Rows 3 and 6 of the triad column hold IV and VII, so pad 1 gets row 3 and pad 2 gets row
        // 6.
        Chord chord = selector.getColumn(TRIAD)->chord(id == 1 ? 3 : 6);
        chord.mode(MINOR);
        pads.remapper().setPadChord(id, chord); // iv and VII of C minor
    }
    hit(0);
    expectPadGlow(1, 1.0f);
    EXPECT_EQ(pad(2).state, PadObject::IDLE) << "VII follows no I in the tonal table";
    for (unsigned int row : { 0u, 2u, 3u, 5u, 1u, 4u, 7u })
        expectItemGlow(TRIAD, row, 1.0f);
    expectItemDark(TRIAD, 6);
    // The seventh chord on IV has three of its four notes in the IV triad, as in the major case.
    expectItemGlow(SEVENTH, 3, 0.75f);
    release(0);
    expectNoGlow();

    // The borrowed VII suggests VII and I, and goes into the statistics as VII.
    hit(2);
    expectPadGlow(0, 1.0f);
    EXPECT_EQ(pad(1).state, PadObject::IDLE);
    for (unsigned int row = 0; row < 8; ++row) {
        if (row == 0 || row == 6 || row == 7)
            expectItemGlow(TRIAD, row, 1.0f);
        else
            expectItemDark(TRIAD, row);
    }
    release(2);
    expectNoGlow();
    KeyState::INSTANCE()->playMode(true);
    for (unsigned int id : { 0u, 2u, 1u, 0u }) {
        hit(id);
        release(id);
    }
    KeyState::INSTANCE()->playMode(false);
    EXPECT_EQ(statistics.count(0, 6), 1u) << "I to the borrowed VII";
    EXPECT_EQ(statistics.count(6, 3), 1u) << "the borrowed VII to the borrowed iv";
    EXPECT_EQ(statistics.count(3, 0), 1u);
}

// A hit and a release as the MIDI side plays them (counted there), then drained to the grid, the
// statistics with the box plot, and the suggestor, allocate nothing once warmed up.
TEST_F(ChordSuggestorTest, padEventPathAllocatesNothing)
{
    PadStatBoxPlot plot(statistics);
    KeyState::INSTANCE()->playMode(true);
    for (unsigned int id = 0; id < 16; ++id)
        setPad(id, { id % 7 + 1, id % 7 + 3, id % 7 + 5 });
    // The events are built before counting starts, so that only sending and draining are measured.
    MidiEvent on(0x90, 39, 100, 0), off(0x80, 39, 64, 0);
    for (bool stats : { false, true }) {
        suggestor.mode(stats ? SuggestMode::STATISTICAL : SuggestMode::TONAL);
        allocations = 0;
        countingAllocations = true;
        for (int i = 0; i < 3; ++i) {
            pads.remapper().sendPadMidi(3, on);
            pads.remapper().sendPadMidi(3, off);
            pads.drainEvents();
        }
        // Counting stops before the check, since the test framework may allocate on its own
        // account.
        countingAllocations = false;
        EXPECT_EQ(allocations.load(), 0) << (stats ? "statistical" : "tonal");
    }
    // Two modes with three hits each make six hits of pad 3, which holds IV. The first has no
    // predecessor, leaving five moves from IV to IV.
    EXPECT_EQ(statistics.count(3, 3), 5u) << "the hits were counted";
}
