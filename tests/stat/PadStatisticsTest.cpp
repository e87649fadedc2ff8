/*
 * Checks how chord hits become a 7 by 7 table of root-to-root counts, and when listeners hear of
 * it. Scripted cases go step by step through play(), which builds a pad and a MIDI event for each
 * step but a reset and hands them to a PadStatistics made fresh for that case. The outcome is
 * compared with the expected table, the number of notifications and the remembered root. Separate
 * tests cover the untouched state, a reset with two listeners, and the suggestion list read from
 * the same counts. Degrees in the inputs are 1-based, roots in the results 0-based.
 */
#include "stat/PadStatistics.h"

#include "TestChords.h"
#include "TestKeyState.h"
#include "key/KeyState.h"
#include "midi/MidiEvent.h"
#include "pad/midi/PadData.h"
#include "pad/midi/PadEvent.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Counts notifications and what the table held at each one.
class RecordingStatsListener : public PadStatsListener {
public:
    explicit RecordingStatsListener(PadStatistics& statistics)
        : _statistics(statistics)
    {
    }
    // Stores a copy of the table as it stands during the call, so a notification sent ahead of its
    // count would leave a stale last entry.
    void handleChange() override { seen.push_back(_statistics.transitions()); }

    std::vector<std::array<std::uint32_t, 49>> seen;

private:
    PadStatistics& _statistics;
};

enum Kind { HIT, RELEASE, SOFT_RELEASE, HIT_EMPTY, HIT_EDIT, RESET };

struct Step {
    Kind kind;
    std::vector<unsigned int> degrees;
};

struct Transition {
    unsigned int from, to, count;
};

// Each from/to pair is listed once with its total, because the test assigns the count to its cell
// instead of adding it up. The notifications include a first hit, which counts no transition, and
// a reset.
struct CountCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<Transition> counted;
    unsigned int notifications;
    unsigned int previous;
};

const unsigned int NONE = PadStatistics::NONE;
const std::vector<unsigned int> I = { 1, 3, 5 }, II = { 2, 4, 6 }, IV = { 4, 6, 8 },
                                V = { 5, 7, 9 }, VII = { 7, 9, 11 }, I_UP = { 8, 10, 12 },
                                I_SEVENTH = { 1, 3, 5, 7 };

const CountCase CASES[] = {
    { "I IV V I", { { HIT, I }, { HIT, IV }, { HIT, V }, { HIT, I } },
        { { 0, 3, 1 }, { 3, 4, 1 }, { 4, 0, 1 } }, 4, 0 },
    { "same chord twice", { { HIT, I }, { HIT, I } }, { { 0, 0, 1 } }, 2, 0 },
    { "first hit counts nothing", { { HIT, V } }, {}, 1, 4 },
    { "releases count nothing",
        { { HIT, I }, { RELEASE, I }, { SOFT_RELEASE, I }, { HIT, IV }, { RELEASE, IV } },
        { { 0, 3, 1 } }, 2, 3 },
    { "an empty pad is skipped", { { HIT, I }, { HIT_EMPTY, {} }, { HIT, IV } }, { { 0, 3, 1 } }, 2,
        3 },
    { "edit mode is skipped", { { HIT, I }, { HIT_EDIT, V }, { HIT_EDIT, II }, { HIT, IV } },
        { { 0, 3, 1 } }, 2, 3 },
    { "edit mode alone", { { HIT_EDIT, I }, { HIT_EDIT, IV } }, {}, 0, NONE },
    { "a chord on 8 is root I", { { HIT, V }, { HIT, I_UP }, { HIT, IV } },
        { { 4, 0, 1 }, { 0, 3, 1 } }, 3, 3 },
    { "root of a seventh chord", { { HIT, VII }, { HIT, I_SEVENTH } }, { { 6, 0, 1 } }, 2, 0 },
    { "reset forgets the previous root",
        { { HIT, I }, { HIT, IV }, { RESET, {} }, { HIT, V }, { HIT, I } }, { { 4, 0, 1 } }, 5, 0 },
    { "repeated progression adds up",
        { { HIT, I }, { HIT, IV }, { HIT, I }, { HIT, IV }, { HIT, I }, { HIT, V } },
        { { 0, 3, 2 }, { 3, 0, 2 }, { 0, 4, 1 } }, 6, 4 },
};

void play(PadStatistics& statistics, const Step& step)
{
    if (step.kind == RESET) {
        statistics.reset();
        return;
    }
    // Set on every event step because KeyState is shared: an edit-mode hit would otherwise leave
    // play mode off for the hits after it.
    KeyState::INSTANCE()->playMode(step.kind != HIT_EDIT);
    PadData pad(3);
    if (step.kind != HIT_EMPTY) {
        Chord chord;
        for (unsigned int d : step.degrees)
            chord.addScaleValue(d);
        pad.setChord(chord);
    }
    const int status = step.kind == RELEASE ? 0x80 : 0x90;
    // By MIDI convention a note-on with velocity 0 is a release, so SOFT_RELEASE keeps status 0x90
    // and differs from a hit only here.
    const int velocity = step.kind == SOFT_RELEASE ? 0 : 100;
    MidiEvent midi(status, 39, velocity, 0);
    PadEvent event(pad, midi);
    statistics.handlePadEvent(event);
}

class PadStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override { resetKeyState(); }
    void TearDown() override { resetKeyState(); }
};

} // namespace

TEST_F(PadStatisticsTest, countsTransitionsOfHitSequences)
{
    for (const CountCase& c : CASES) {
        SCOPED_TRACE(c.name);
        PadStatistics statistics;
        RecordingStatsListener listener(statistics);
        statistics.addListener(&listener);
        for (const Step& step : c.steps)
            play(statistics, step);

        std::array<std::uint32_t, 49> expected {};
        for (const Transition& t : c.counted)
            expected[7 * t.to + t.from] = t.count;
        EXPECT_EQ(statistics.transitions(), expected);
        for (const Transition& t : c.counted)
            EXPECT_EQ(statistics.count(t.from, t.to), t.count) << t.from << "->" << t.to;
        EXPECT_EQ(listener.seen.size(), c.notifications);
        EXPECT_EQ(statistics.previous(), c.previous);
        // Every notification comes after the change it reports.
        if (!listener.seen.empty()) {
            EXPECT_EQ(listener.seen.back(), expected);
        }
    }
}

TEST_F(PadStatisticsTest, startsEmptyWithoutNotifying)
{
    PadStatistics statistics;
    RecordingStatsListener listener(statistics);
    statistics.addListener(&listener);
    EXPECT_EQ(statistics.transitions(), (std::array<std::uint32_t, 49> {}));
    // Roots run from 0 to 6, so a value above 6 cannot be mistaken for one.
    EXPECT_GT(statistics.previous(), 6u);
    EXPECT_TRUE(listener.seen.empty());
}

TEST_F(PadStatisticsTest, resetEmptiesAndNotifiesEveryListenerInOrder)
{
    PadStatistics statistics;
    std::vector<int> order;
    struct Tagged : PadStatsListener {
        Tagged(std::vector<int>& order, int tag)
            : order(order)
            , tag(tag)
        {
        }
        void handleChange() override { order.push_back(tag); }
        std::vector<int>& order;
        int tag;
    } first(order, 1), second(order, 2);
    statistics.addListener(&first);
    statistics.addListener(&second);
    play(statistics, { HIT, I });
    play(statistics, { HIT, V });
    statistics.reset();
    // Three rounds: the first hit notifies though it counts nothing, then the second hit, then the
    // reset.
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 1, 2, 1, 2 }));
    EXPECT_EQ(statistics.transitions(), (std::array<std::uint32_t, 49> {}));
    EXPECT_EQ(statistics.previous(), NONE);
}

TEST_F(PadStatisticsTest, suggestionListsCountsByNextRootInOneReusedList)
{
    PadStatistics statistics;
    for (const std::vector<unsigned int>& chord : { I, IV, V, I })
        play(statistics, { HIT, chord });
    SuggestMap& map = statistics;
    const std::vector<unsigned int>& fromI = map.getSuggestion(0);
    EXPECT_EQ(fromI, (std::vector<unsigned int> { 0, 0, 0, 1, 0, 0, 0 }));
    const std::vector<unsigned int>& fromV = map.getSuggestion(4);
    EXPECT_EQ(fromV, (std::vector<unsigned int> { 1, 0, 0, 0, 0, 0, 0 }));
    // Both calls return the same list, so the second has overwritten what fromI shows; a caller
    // must finish with one suggestion before asking for the next.
    EXPECT_EQ(&fromI, &fromV);
    EXPECT_EQ(fromI, (std::vector<unsigned int> { 1, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(map.getSuggestion(6), (std::vector<unsigned int>(7, 0)));
    EXPECT_GE(fromI.capacity(), 7u);
}
