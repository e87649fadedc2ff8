#include "midi/MidiInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Log : public MidiInputListener {
public:
    void beginCycle() override { lines.push_back("cycle"); }
    void handleInput(MidiEvent& event) override
    {
        lines.push_back("message " + std::to_string(event.message()[0]));
    }
    void inputLost() override { lines.push_back("lost"); }
    std::vector<std::string> lines;
};

} // namespace

// Each rise of the input queue's drop count is one loss, told before anything else that
// follows it reaches the next stage.
TEST(MidiInputTest, aRiseOfTheDropCountIsToldBeforeTheNextMessage)
{
    std::atomic<std::size_t> drops { 5 };
    Log log;
    MidiInput input(drops, log);
    MidiEvent event(0xF8, -1, -1, 0);
    input.beginCycle();
    input.handle(event);
    drops = 9;
    input.handle(event);
    input.handle(event);
    drops = 10;
    input.beginCycle();
    EXPECT_EQ(log.lines,
        std::vector<std::string>(
            { "cycle", "message 248", "lost", "message 248", "message 248", "lost", "cycle" }));
    EXPECT_EQ(input.lost(), 5u);
}
