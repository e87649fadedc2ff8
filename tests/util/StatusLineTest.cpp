#include "util/StatusLine.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const StatusLine::Clock::time_point T0 {};

} // namespace

// Fields keep their order whatever order they are set in; an empty one is left out.
TEST(StatusLine, FieldsShowInTheirOwnOrder)
{
    StatusLine line;
    EXPECT_EQ(line.text(T0), "");
    EXPECT_TRUE(line.field(StatusLine::TEMPO, "120 internal"));
    EXPECT_TRUE(line.field(StatusLine::PLAY, "Edit"));
    EXPECT_TRUE(line.field(StatusLine::VOICE_LEADING, "Voice leading"));
    EXPECT_EQ(line.text(T0), "Edit    Voice leading    120 internal");
    EXPECT_FALSE(line.field(StatusLine::PLAY, "Edit"));
    EXPECT_TRUE(line.field(StatusLine::VOICE_LEADING, ""));
    EXPECT_EQ(line.text(T0), "Edit    120 internal");
    // A field the window shows apart is left out of the rest of the line.
    line.field(StatusLine::TAKE, "Take 0:38, 12 chords");
    line.message("Saved", T0);
    EXPECT_EQ(line.text(T0), "Edit    120 internal    Take 0:38, 12 chords    Saved");
    EXPECT_EQ(line.text(T0, StatusLine::TAKE), "Edit    120 internal    Saved");
}

// A message follows the fields for five seconds, or until the next one replaces it.
TEST(StatusLine, AMessageStaysFiveSecondsOrUntilTheNext)
{
    StatusLine line;
    line.field(StatusLine::PLAY, "Play");
    EXPECT_EQ(line.messageEnds(), StatusLine::Clock::time_point::max());
    EXPECT_TRUE(line.message("Take saved", T0 + 1s));
    EXPECT_EQ(line.text(T0 + 1s), "Play    Take saved");
    EXPECT_EQ(line.text(T0 + 5999ms), "Play    Take saved");
    EXPECT_EQ(line.messageEnds(), T0 + 6s);
    EXPECT_EQ(line.text(T0 + 6s), "Play");
    EXPECT_TRUE(line.message("one", T0 + 10s));
    EXPECT_TRUE(line.message("two", T0 + 12s));
    EXPECT_EQ(line.text(T0 + 16s), "Play    two");
    EXPECT_EQ(line.text(T0 + 17s), "Play");
    // The same text again is no change of the line, but it stays five seconds more.
    EXPECT_FALSE(line.message("two", T0 + 13s));
    EXPECT_EQ(line.text(T0 + 17s), "Play    two");
    EXPECT_TRUE(line.message("", T0 + 14s));
    EXPECT_EQ(line.text(T0 + 14s), "Play");
}
