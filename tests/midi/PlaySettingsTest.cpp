/*
 * Pins down the rules of PlaySettings: the spellings it reads and writes, the order of styles and
 * rates, how the time controls move, and which values are valid. The tables spell out names and
 * neighbours in full, so a new or reordered style or rate needs its row and the neighbouring rows
 * changed together.
 */
#include "midi/PlaySettings.h"

#include <gtest/gtest.h>

namespace {

using Style = PlaySettings::Style;
using Rate = PlaySettings::Rate;

} // namespace

TEST(PlaySettingsTest, StylesWrapInTheirOrderAndKeepTheirFileAndPlayerNames)
{
    struct Row {
        Style style;
        const char* file;
        const char* label;
        Style next;
        bool strums, arpeggiates;
    };
    const Row rows[] = {
        { Style::BLOCK, "block", "Block", Style::STRUM_UP, false, false },
        { Style::STRUM_UP, "strum-up", "Strum up", Style::STRUM_DOWN, true, false },
        { Style::STRUM_DOWN, "strum-down", "Strum down", Style::STRUM_ALTERNATE, true, false },
        { Style::STRUM_ALTERNATE, "strum-alternate", "Strum alternate", Style::ARP_UP, true,
            false },
        { Style::ARP_UP, "arp-up", "Arp up", Style::ARP_DOWN, false, true },
        { Style::ARP_DOWN, "arp-down", "Arp down", Style::ARP_UPDOWN, false, true },
        { Style::ARP_UPDOWN, "arp-updown", "Arp up-down", Style::BLOCK, false, true },
    };
    for (const Row& row : rows) {
        EXPECT_STREQ(PlaySettings::fileValue(row.style), row.file);
        EXPECT_STREQ(PlaySettings::label(row.style), row.label);
        EXPECT_EQ(PlaySettings::parseStyle(row.file), row.style);
        EXPECT_EQ(PlaySettings::next(row.style), row.next) << row.file;
        // Asks for the way back from the row's successor, so previous() must undo next() even
        // across the wrap from ARP_UPDOWN to BLOCK.
        EXPECT_EQ(PlaySettings::previous(row.next), row.style) << row.file;
        EXPECT_EQ(PlaySettings::strums(row.style), row.strums) << row.file;
        EXPECT_EQ(PlaySettings::arpeggiates(row.style), row.arpeggiates) << row.file;
    }
    // Parsing is exact: capitals, a bare prefix, a trailing space and an underscore for the hyphen
    // are all refused.
    for (const char* bad : { "", "Block", "strum", "arp-up ", "strum_up" })
        EXPECT_FALSE(PlaySettings::parseStyle(bad)) << bad;
    EXPECT_EQ(PlaySettings::styleList(),
        "block, strum-up, strum-down, strum-alternate, arp-up, arp-down, arp-updown");
}

TEST(PlaySettingsTest, RatesRunFromLongestToShortestInMidiClocks)
{
    struct Row {
        Rate rate;
        const char* file;
        unsigned int clocks;
        Rate shorter, longer;
    };
    // MIDI clock runs at 24 per quarter note, so an eighth is 12 and an eighth triplet 24 / 3 = 8.
    // Unlike styles, rates do not wrap: the longest and the shortest return themselves.
    const Row rows[] = {
        { Rate::QUARTER, "1/4", 24, Rate::EIGHTH, Rate::QUARTER },
        { Rate::EIGHTH, "1/8", 12, Rate::EIGHTH_TRIPLET, Rate::QUARTER },
        { Rate::EIGHTH_TRIPLET, "1/8T", 8, Rate::SIXTEENTH, Rate::EIGHTH },
        { Rate::SIXTEENTH, "1/16", 6, Rate::SIXTEENTH_TRIPLET, Rate::EIGHTH_TRIPLET },
        { Rate::SIXTEENTH_TRIPLET, "1/16T", 4, Rate::THIRTY_SECOND, Rate::SIXTEENTH },
        { Rate::THIRTY_SECOND, "1/32", 3, Rate::THIRTY_SECOND, Rate::SIXTEENTH_TRIPLET },
    };
    for (const Row& row : rows) {
        EXPECT_STREQ(PlaySettings::fileValue(row.rate), row.file);
        EXPECT_EQ(PlaySettings::parseRate(row.file), row.rate);
        EXPECT_EQ(PlaySettings::clocksPerStep(row.rate), row.clocks) << row.file;
        EXPECT_EQ(PlaySettings::shorter(row.rate), row.shorter) << row.file;
        EXPECT_EQ(PlaySettings::longer(row.rate), row.longer) << row.file;
    }
    EXPECT_FALSE(PlaySettings::parseRate("1/3"));
    EXPECT_FALSE(PlaySettings::parseRate("1/8t"));
}

// 9 and 0: a strum's step by 5 ms within 0 to 100, an arpeggio's rate, nothing for block.
TEST(PlaySettingsTest, NineAndZeroMoveTheTimeOfTheStyleWithinItsRange)
{
    PlaySettings strum;
    strum.style = Style::STRUM_DOWN;
    // The result is a changed copy and strum keeps its default 25, which is why the next line
    // expects 30 and not 25.
    EXPECT_EQ(strum.shorterTime().step, 20u);
    EXPECT_EQ(strum.longerTime().step, 30u);
    strum.step = 0;
    // The step is unsigned, so it has to stop at 0; subtracting 5 would wrap to a huge value.
    EXPECT_EQ(strum.shorterTime().step, 0u);
    strum.step = 100;
    EXPECT_EQ(strum.longerTime().step, 100u);
    EXPECT_EQ(strum.longerTime().rate, Rate::EIGHTH);

    PlaySettings arp;
    arp.style = Style::ARP_UPDOWN;
    EXPECT_EQ(arp.shorterTime().rate, Rate::EIGHTH_TRIPLET);
    EXPECT_EQ(arp.longerTime().rate, Rate::QUARTER);
    // An arpeggio moves its rate and leaves the strum step alone, just as the strum above left the
    // rate alone.
    EXPECT_EQ(arp.shorterTime().step, PlaySettings::DEFAULT_STEP);

    const PlaySettings block;
    EXPECT_EQ(block.shorterTime(), block);
    EXPECT_EQ(block.longerTime(), block);
    EXPECT_TRUE(block.isDefault());
    EXPECT_FALSE(arp.isDefault());
}

TEST(PlaySettingsTest, ValidOnlyWithinEveryRange)
{
    EXPECT_TRUE(PlaySettings {}.valid());
    struct Row {
        unsigned int step, gate, octaves;
        bool valid;
    };
    // The first two rows sit on the limits: step 0 to 100, gate 10 to 100, octaves 1 to 3. The
    // others break one rule each; 23 is within the step's range but is no multiple of 5.
    const Row rows[] = { { 0, 10, 1, true }, { 100, 100, 3, true }, { 105, 80, 1, false },
        { 23, 80, 1, false }, { 25, 9, 1, false }, { 25, 101, 1, false }, { 25, 80, 0, false },
        { 25, 80, 4, false } };
    for (const Row& row : rows) {
        PlaySettings settings;
        settings.step = row.step;
        settings.gate = row.gate;
        settings.octaves = row.octaves;
        EXPECT_EQ(settings.valid(), row.valid) << row.step << " " << row.gate << " " << row.octaves;
    }
}
