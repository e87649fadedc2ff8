// A held key is one press: a press of a key that is down is a repeat, and where the server sends
// a release before each repeat, a release and a press with the same timestamp are a repeat too,
// however late the press comes within the hold-back time; another key's event ends the wait. Steps
// of presses and releases against what the window acts on.
#include "app/HeldKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Clock = HeldKeys::Clock;

struct Step {
    const char* what;
    bool press;
    std::uint32_t code;
    unsigned long time;
    // Milliseconds after the start at which the step comes.
    int at;
    // What the window acts on at that moment: "press", "release", a held-back release ("due"),
    // or nothing ("").
    std::string acts;
};

std::string run(HeldKeys& keys, const Step& step, Clock::time_point start)
{
    const Clock::time_point now = start + std::chrono::milliseconds(step.at);
    std::string acts;
    for (const HeldKeys::Release& r : keys.due(now))
        acts += "due " + std::to_string(r.code) + " ";
    if (step.press) {
        std::vector<HeldKeys::Release> due;
        const bool fresh = keys.press(step.code, step.time, due);
        for (const HeldKeys::Release& r : due)
            acts += "due " + std::to_string(r.code) + " ";
        if (fresh)
            acts += "press";
    } else {
        std::vector<HeldKeys::Release> due;
        const bool act = keys.release(0, step.code, step.time, now, due);
        for (const HeldKeys::Release& r : due)
            acts += "due " + std::to_string(r.code) + " ";
        if (act)
            acts += "release";
    }
    while (!acts.empty() && acts.back() == ' ')
        acts.pop_back();
    return acts;
}

TEST(HeldKeysTest, DetectableRepeatPressesOfAKeyDownAreRepeats)
{
    HeldKeys keys(true);
    const Clock::time_point start = Clock::now();
    const Step steps[] = {
        { "press V", true, 55, 100, 0, "press" },
        { "repeat", true, 55, 600, 500, "" },
        { "repeat", true, 55, 640, 540, "" },
        { "press C meanwhile", true, 54, 650, 550, "press" },
        { "release V", false, 55, 900, 800, "release" },
        { "press V again", true, 55, 950, 850, "press" },
        { "release V", false, 55, 990, 890, "release" },
        { "release of a key never pressed here", false, 56, 995, 895, "" },
        { "no physical key: always acted on", true, 0, 996, 896, "press" },
        { "no physical key, again", true, 0, 997, 897, "press" },
        { "no physical key, release", false, 0, 998, 898, "release" },
    };
    for (const Step& s : steps)
        EXPECT_EQ(run(keys, s, start), s.acts) << s.what;
}

TEST(HeldKeysTest, WithoutItAReleaseAndPressOfOneTimestampAreARepeat)
{
    HeldKeys keys(false);
    const Clock::time_point start = Clock::now();
    const int late = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(HeldKeys::HOLD_BACK).count());
    const Step steps[] = {
        { "press V", true, 55, 100, 0, "press" },
        // The server's repeat: release and press at 600, the press read 30 ms late.
        { "repeat's release", false, 55, 600, 500, "" },
        { "repeat's press, late", true, 55, 600, 530, "" },
        { "repeat's release", false, 55, 640, 540, "" },
        { "repeat's press", true, 55, 640, 541, "" },
        // Let go: the release is acted on once the hold-back is over.
        { "release", false, 55, 700, 600, "" },
        { "press C later", true, 54, 900, 600 + late + 1, "due 55 press" },
        // Let go and pressed again at once: the release first, then the press.
        { "release C", false, 54, 950, 700 + late, "" },
        { "press C again", true, 54, 960, 701 + late, "due 54 press" },
        // Any other key's event between a release and its press: the release was real (the
        // server sends a repeat's two events together), in its order.
        { "release C", false, 54, 970, 702 + late, "" },
        { "press V", true, 55, 971, 703 + late, "due 54 press" },
        { "release V", false, 55, 980, 704 + late, "" },
        { "press C", true, 54, 990, 705 + late, "due 55 press" },
        { "release C", false, 54, 995, 706 + late, "" },
        { "press C, its repeat", true, 54, 995, 707 + late, "" },
    };
    for (const Step& s : steps)
        EXPECT_EQ(run(keys, s, start), s.acts) << s.what;
    EXPECT_EQ(keys.nextDue(), Clock::time_point::max());
    std::vector<HeldKeys::Release> due;
    EXPECT_FALSE(keys.release(0, 54, 999, start, due));
    EXPECT_NE(keys.nextDue(), Clock::time_point::max()) << "nothing held back";
    // Losing the keyboard forgets what is down and what was held back.
    keys.clear();
    EXPECT_EQ(keys.nextDue(), Clock::time_point::max());
    EXPECT_FALSE(keys.down(54));
    EXPECT_TRUE(keys.press(54, 2000, due));
}

} // namespace
