// The control stage between two real threads, as the program runs it: a MIDI thread playing
// cycles of bound and unbound controls while the GUI thread hands it new tables, sets the
// suggested chord and drains the notices. Nothing is lost or doubled, no table is leaked, and
// (under ThreadSanitizer) the two sides meet only where the header says.
#include "control/ControlStage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class CountingNext : public MidiInputListener {
public:
    void handleInput(MidiEvent&) override { ++passed; }
    long passed = 0;
};

class Actions : public ControlActions {
public:
    bool run(ControlCommand, unsigned int) override { return false; }
    std::uint32_t latestHit() const override { return 0; }
    void pressSuggested(unsigned int, unsigned int) override { ++pressed; }
    void releaseSuggested() override { }
    long pressed = 0;
};

ControlTable* table(ControlCommand command)
{
    const ControlSource source { ControlSource::CC, 0, 20 };
    const ControlSource foot { ControlSource::CC, 0, 64 };
    return ControlTable::of({ { source, command }, { foot, ControlCommand::PLAY_SUGGESTED } }, {});
}

} // namespace

TEST(ControlStageStressTest, tablesAndNoticesCrossWithoutLoss)
{
    CountingNext next;
    Actions actions;
    ControlStage stage(next, actions);
    stage.publish(table(ControlCommand::KEY_UP));
    constexpr long PRESSES = 20000;
    std::atomic<bool> done { false };
    std::thread midi([&] {
        MidiEvent press(0xB0, 20, 127, 0), release(0xB0, 20, 0, 0), other(0xB0, 21, 127, 0);
        MidiEvent foot(0xB0, 64, 127, 0), up(0xB0, 64, 0, 0);
        for (long i = 0; i < PRESSES; ++i) {
            stage.beginCycle();
            stage.handleInput(press);
            stage.handleInput(release);
            stage.handleInput(other);
            if (i % 16 == 0) {
                stage.handleInput(foot);
                stage.handleInput(up);
            }
            // The GUI keeps up, as a real MIDI side leaves it room between messages.
            while (stage.notices().size() > ControlNoticeQueue::CAPACITY / 2)
                std::this_thread::yield();
        }
        done = true;
    });
    long runs = 0;
    ControlNotice notice;
    for (unsigned int round = 0; !done || !stage.notices().empty(); ++round) {
        stage.publish(table(round % 2 ? ControlCommand::KEY_DOWN : ControlCommand::KEY_UP));
        stage.suggestion(0, static_cast<int>(round % 17) - 1);
        stage.notices().draining();
        while (stage.notices().pop(notice))
            runs += notice.kind == ControlNotice::RUN;
        stage.freeRetired();
        std::this_thread::yield();
    }
    midi.join();
    stage.freeRetired();
    EXPECT_EQ(runs + static_cast<long>(stage.notices().dropped()), PRESSES);
    EXPECT_EQ(next.passed, PRESSES);
    EXPECT_EQ(stage.leakedTables(), 0u);
}
