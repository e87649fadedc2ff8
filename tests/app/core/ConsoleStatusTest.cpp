// Without a window the status line is a console line: one line for each change of what the
// window would show, in the window's words and order, and none for a change that changes
// nothing; nothing before start-up has set the fields.
#include "app/core/ConsoleStatus.h"

#include "TestKeyState.h"
#include "key/KeyState.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> lines(const std::ostringstream& out)
{
    std::vector<std::string> all;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

} // namespace

TEST(ConsoleStatusTest, OneLineForEachChangeOfWhatTheWindowWouldShow)
{
    resetKeyState();
    std::ostringstream out;
    {
        ConsoleStatus console(out);
        console.field(StatusLine::PLAY, "Play");
        console.field(StatusLine::OUTPUT, "No synthesiser connected: nothing will sound");
        EXPECT_TRUE(out.str().empty()) << "printed before start-up was done";
        console.start();
        console.field(StatusLine::OUTPUT, "");
        console.field(StatusLine::OUTPUT, "");
        KeyState::INSTANCE()->key(2);
        KeyState::INSTANCE()->mode(MINOR);
        console.field(StatusLine::VOICE_LEADING, "Voice leading");
        console.suggestMode(SuggestMode::LEARNED);
        console.suggestMode(SuggestMode::LEARNED);
        EXPECT_EQ(console.line(), lines(out).back());
    }
    // Gone, it hears the key no more.
    KeyState::INSTANCE()->key(4);
    const std::vector<std::string> expected {
        "Key: C    Mode: Major    Play    No synthesiser connected: nothing will sound    "
        "Suggest Mode: Tonal",
        "Key: C    Mode: Major    Play    Suggest Mode: Tonal",
        "Key: D    Mode: Major    Play    Suggest Mode: Tonal",
        "Key: D    Mode: Minor    Play    Suggest Mode: Tonal",
        "Key: D    Mode: Minor    Play    Voice leading    Suggest Mode: Tonal",
        "Key: D    Mode: Minor    Play    Voice leading    Suggest Mode: Learned",
    };
    EXPECT_EQ(lines(out), expected);
    resetKeyState();
}
