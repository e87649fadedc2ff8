/*
 * Checks the light of a single pad, which is idle, hit or suggested. hit, suggest and idle choose
 * the state, and frameColor then works out the colour of one frame at the time it is given. While
 * a pad fades, each frameColor call takes the level down by 0.1 whatever the time, so the number
 * of calls matters there; while it is held, only the time since the hit does. Passing times in,
 * mostly relative to hitTime(), makes the results exact without any sleeping.
 */
#include "pad/gfx/PadObject.h"

#include "util/CommonUtil.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Frames drawn until the pad shows exactly IDLE_COLOR, up to a bound.
int framesUntilIdle(PadObject& pad, PadObject::Time now, int bound)
{
    // The frame that shows idle is counted too, so a pad that is already idle gives 1, and -1 for
    // a used-up bound cannot be mistaken for a count.
    for (int frame = 1; frame <= bound; ++frame) {
        if (pad.frameColor(now) == PadObject::IDLE_COLOR)
            return frame;
    }
    return -1;
}

} // namespace

TEST(PadObjectTest, startsIdleShowingIdleColour)
{
    PadObject pad(1, 1, 1);
    EXPECT_EQ(pad.state, PadObject::IDLE);
    EXPECT_EQ(pad.frameColor(), PadObject::IDLE_COLOR);
    EXPECT_EQ(pad.level(), 0.0f);
    EXPECT_EQ(PadObject::IDLE_COLOR, QColor(192, 192, 192, 255));
    EXPECT_EQ(PadObject::HIT_COLOR, QColor(127, 0, 0, 255));
    EXPECT_EQ(PadObject::SUGGEST_COLOR, QColor(0, 127, 0, 255));
}

TEST(PadObjectTest, extentsAreWidthHeightFromFirstAndThirdArgument)
{
    // Three different extents, so that two swapped ones cannot go unnoticed; the second argument
    // ends up as the depth.
    PadObject pad(2, 3, 4);
    EXPECT_EQ(pad.width(), 2.0f);
    EXPECT_EQ(pad.height(), 4.0f);
    EXPECT_EQ(pad.depth(), 3.0f);
}

// The pulse follows the time since the hit: full strength, half a second later three quarters,
// the bottom after one second, full again after two, and on with a two-second period.
TEST(PadObjectTest, heldPadPulsesWithTheWallClock)
{
    struct Case {
        std::chrono::microseconds since;
        float level;
        QColor shown;
    };
    const QColor idle = PadObject::IDLE_COLOR, hit = PadObject::HIT_COLOR;
    // Level 0.5 lies halfway between (192, 192, 192) and (127, 0, 0), which is (159.5, 96, 96) and
    // shows as 159. The last row is 30 periods and one second after the hit, so a long hold must
    // still be at the bottom of the pulse.
    const Case cases[] = {
        { 0us, 1.0f, QColor(127, 0, 0) },
        { 500000us, 0.75f, CommonUtil::mixColors(idle, hit, 0.75f) },
        { 1000000us, 0.5f, QColor(159, 96, 96) },
        { 2000000us, 1.0f, QColor(127, 0, 0) },
        { 61000000us, 0.5f, QColor(159, 96, 96) },
    };
    PadObject pad(1, 1, 1);
    // hit() reads the clock itself, so its time can only be bracketed between two readings.
    const PadObject::Time before = PadObject::now();
    pad.hit(1.0f);
    EXPECT_EQ(pad.state, PadObject::HIT);
    EXPECT_GE(pad.hitTime(), before);
    EXPECT_LE(pad.hitTime(), PadObject::now());
    for (const Case& c : cases) {
        EXPECT_EQ(pad.frameColor(pad.hitTime() + c.since), c.shown) << c.since.count() << " us";
        EXPECT_NEAR(pad.level(), c.level, 1e-5f) << c.since.count() << " us";
    }
}

TEST(PadObjectTest, hitStrengthSetsTheColourAtFullPulse)
{
    const QColor idle = PadObject::IDLE_COLOR, hit = PadObject::HIT_COLOR;
    // Strength 0 still mixes 0.5 of the hit colour, so such a hit differs from idle. Each strength
    // gets a new pad, free of any earlier hit.
    for (float strength : { 1.0f, 0.5f, 1.0f / 127.0f, 0.0f }) {
        PadObject pad(1, 1, 1);
        pad.hit(strength);
        const QColor expected = CommonUtil::mixColors(idle, hit, 0.5f + 0.5f * strength);
        EXPECT_EQ(pad.baseColor(), expected) << strength;
        EXPECT_EQ(pad.frameColor(pad.hitTime()), expected) << strength;
    }
}

TEST(PadObjectTest, releaseFadesToExactlyIdleWithinTenFrames)
{
    PadObject pad(1, 1, 1);
    pad.hit(1.0f);
    ASSERT_EQ(pad.frameColor(pad.hitTime()), QColor(127, 0, 0));
    pad.idle();
    EXPECT_EQ(pad.state, PadObject::IDLE);
    const PadObject::Time later = pad.hitTime() + 50ms;
    QColor previous = PadObject::HIT_COLOR;
    // All frames use the same time, which shows that the fade counts frames. Nine of them go from
    // 0.9 down to 0.1; the tenth, below, must land on idle exactly, with no rounding remainder.
    for (int frame = 1; frame < 10; ++frame) {
        const QColor shown = pad.frameColor(later);
        EXPECT_GT(shown.green(), previous.green()) << "frame " << frame;
        EXPECT_NEAR(pad.level(), 1.0f - 0.1f * frame, 1e-5f) << "frame " << frame;
        previous = shown;
    }
    EXPECT_EQ(pad.frameColor(later), PadObject::IDLE_COLOR);
    EXPECT_EQ(pad.level(), 0.0f);
    EXPECT_EQ(pad.baseColor(), PadObject::IDLE_COLOR);
    EXPECT_EQ(pad.frameColor(later), PadObject::IDLE_COLOR);
}

TEST(PadObjectTest, releaseMidPulseFadesFromThePulseStrength)
{
    PadObject pad(1, 1, 1);
    pad.hit(1.0f);
    // This frame brings the level to 0.75, half a second into the pulse, and the release starts
    // from there.
    pad.frameColor(pad.hitTime() + 500ms);
    ASSERT_NEAR(pad.level(), 0.75f, 1e-5f);
    pad.idle();
    const QColor first = pad.frameColor(pad.hitTime() + 550ms);
    EXPECT_NEAR(pad.level(), 0.65f, 1e-5f);
    EXPECT_EQ(
        first, CommonUtil::mixColors(PadObject::IDLE_COLOR, PadObject::HIT_COLOR, pad.level()));
    // The first frame left 0.65. Six more leave 0.05 and the seventh ends the fade.
    EXPECT_EQ(framesUntilIdle(pad, pad.hitTime() + 600ms, 20), 7);
}

TEST(PadObjectTest, suggestionGlowsSteadilyAndFadesAfterIdle)
{
    PadObject pad(1, 1, 1);
    // A suggestion mixes by its strength directly: 0.5 gives (96, 159, 96), halfway to green,
    // where a hit of 0.5 would mix 0.75.
    pad.suggest(0.5f);
    EXPECT_EQ(pad.state, PadObject::SUGGEST);
    EXPECT_EQ(pad.level(), 1.0f);
    for (auto at : { 0s, 1s, 7s })
        EXPECT_EQ(pad.frameColor(PadObject::now() + at), QColor(96, 159, 96));
    pad.idle();
    EXPECT_EQ(framesUntilIdle(pad, PadObject::now(), 20), 10);
    EXPECT_EQ(pad.level(), 0.0f);
}

TEST(PadObjectTest, suggestionOnHeldPadChangesNothing)
{
    PadObject pad(1, 1, 1);
    pad.hit(1.0f);
    // At one second the level is 0.5, so a suggestion that wrongly set it to 1, as it does on a
    // free pad, would be noticed.
    pad.frameColor(pad.hitTime() + 1s);
    pad.suggest(1.0f);
    EXPECT_EQ(pad.state, PadObject::HIT);
    EXPECT_NEAR(pad.level(), 0.5f, 1e-5f);
    EXPECT_EQ(pad.baseColor(), PadObject::HIT_COLOR);
    EXPECT_EQ(pad.frameColor(pad.hitTime()), QColor(127, 0, 0));
}

TEST(PadObjectTest, hitOverridesSuggestion)
{
    PadObject pad(1, 1, 1);
    pad.suggest(1.0f);
    ASSERT_EQ(pad.frameColor(), PadObject::SUGGEST_COLOR);
    pad.hit(1.0f);
    EXPECT_EQ(pad.state, PadObject::HIT);
    EXPECT_EQ(pad.frameColor(pad.hitTime()), QColor(127, 0, 0));
}

TEST(PadObjectTest, colourSetsTheBaseColourNotTheDrawnOne)
{
    PadObject pad(1, 1, 1);
    // color() without arguments reads the drawn colour, while with arguments it sets the base
    // colour, so the getter does not return what was just set.
    const QColor drawn = pad.color();
    QColor blue(0, 0, 255, 255);
    pad.color(blue);
    EXPECT_EQ(pad.baseColor(), blue);
    pad.color(1, 2, 3, 4);
    EXPECT_EQ(pad.baseColor(), QColor(1, 2, 3, 4));
    EXPECT_EQ(pad.color(), drawn);
}
