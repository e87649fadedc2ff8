/*
 * Gives play styles and arpeggio rates their names, order and limits through two constant tables
 * whose row numbers are the enum values. Lookups turn a value into a row, and parsing turns the
 * matching row back into a value, so tables and enums must keep the same order and length.
 * Changing a style, rate or time works on copies and stops or wraps at the ends.
 */
#include "midi/PlaySettings.h"

namespace {

struct StyleName {
    const char* file;
    const char* label;
};

// Rows follow the order of Style: a row moved here alone would give a style another's name and
// make parseStyle() return the wrong one.
const StyleName STYLES[PlaySettings::STYLE_COUNT] = {
    { "block", "Block" },
    { "strum-up", "Strum up" },
    { "strum-down", "Strum down" },
    { "strum-alternate", "Strum alternate" },
    { "arp-up", "Arp up" },
    { "arp-down", "Arp down" },
    { "arp-updown", "Arp up-down" },
};

// A rate's file name and its length in MIDI clocks. A triplet eighth is a third of a quarter note:
// 24 / 3 = 8.
struct RateName {
    const char* file;
    unsigned int clocks;
};

// A whole note is 96 clocks.
const RateName RATES[PlaySettings::RATE_COUNT] = {
    { "1/4", 24 },
    { "1/8", 12 },
    { "1/8T", 8 },
    { "1/16", 6 },
    { "1/16T", 4 },
    { "1/32", 3 },
};

unsigned int index(PlaySettings::Style style)
{
    return static_cast<unsigned int>(style);
}

unsigned int index(PlaySettings::Rate rate)
{
    return static_cast<unsigned int>(rate);
}

} // namespace

// Style and rate are checked as well because a cast from a number can put them outside their
// enums. A step must be a multiple of 5: 0 and 25 pass, 23 does not.
bool PlaySettings::valid() const
{
    return index(style) < STYLE_COUNT && step <= MAX_STEP && step % STEP_UNIT == 0
        && index(rate) < RATE_COUNT && gate >= MIN_GATE && gate <= MAX_GATE && octaves >= 1
        && octaves <= MAX_OCTAVES;
}

bool PlaySettings::strums(Style style)
{
    return style == Style::STRUM_UP || style == Style::STRUM_DOWN
        || style == Style::STRUM_ALTERNATE;
}

bool PlaySettings::arpeggiates(Style style)
{
    return style == Style::ARP_UP || style == Style::ARP_DOWN || style == Style::ARP_UPDOWN;
}

PlaySettings::Style PlaySettings::next(Style style)
{
    return static_cast<Style>((index(style) + 1) % STYLE_COUNT);
}

PlaySettings::Style PlaySettings::previous(Style style)
{
    // Adding the count before subtracting keeps the unsigned value from going below zero: from
    // style 0, (0 + 7 - 1) % 7 is 6, the last one.
    return static_cast<Style>((index(style) + STYLE_COUNT - 1) % STYLE_COUNT);
}

PlaySettings::Rate PlaySettings::shorter(Rate rate)
{
    // A higher index is a shorter note, so shorter() counts up and longer() counts down.
    return index(rate) + 1 < RATE_COUNT ? static_cast<Rate>(index(rate) + 1) : rate;
}

PlaySettings::Rate PlaySettings::longer(Rate rate)
{
    return index(rate) > 0 ? static_cast<Rate>(index(rate) - 1) : rate;
}

PlaySettings PlaySettings::shorterTime() const
{
    PlaySettings result = *this;
    // Compared before subtracting, since an unsigned step below 5 would wrap to a huge value; a
    // step of 3 becomes 0.
    if (strums(style))
        result.step = step >= STEP_UNIT ? step - STEP_UNIT : 0;
    else if (arpeggiates(style))
        result.rate = shorter(rate);
    return result;
}

PlaySettings PlaySettings::longerTime() const
{
    PlaySettings result = *this;
    // A step off the grid near the top is held at the limit: 98 becomes 100.
    if (strums(style))
        result.step = step + STEP_UNIT <= MAX_STEP ? step + STEP_UNIT : MAX_STEP;
    else if (arpeggiates(style))
        result.rate = longer(rate);
    return result;
}

const char* PlaySettings::fileValue(Style style)
{
    // The remainder keeps a value outside the enum within the table: style 7 would read row 0.
    return STYLES[index(style) % STYLE_COUNT].file;
}

const char* PlaySettings::fileValue(Rate rate)
{
    return RATES[index(rate) % RATE_COUNT].file;
}

const char* PlaySettings::label(Style style)
{
    return STYLES[index(style) % STYLE_COUNT].label;
}

std::optional<PlaySettings::Style> PlaySettings::parseStyle(const std::string& text)
{
    // The match is exact, including case: "strum-up" is found, "Strum up" is not.
    for (unsigned int i = 0; i < STYLE_COUNT; ++i)
        if (text == STYLES[i].file)
            return static_cast<Style>(i);
    return std::nullopt;
}

std::optional<PlaySettings::Rate> PlaySettings::parseRate(const std::string& text)
{
    for (unsigned int i = 0; i < RATE_COUNT; ++i)
        if (text == RATES[i].file)
            return static_cast<Rate>(i);
    return std::nullopt;
}

std::string PlaySettings::styleList()
{
    std::string list;
    // The separator is empty for the first name, so none leads or trails. Making the name a
    // std::string lets + join text instead of two pointers.
    for (const StyleName& name : STYLES)
        list += (list.empty() ? "" : ", ") + std::string(name.file);
    return list;
}

std::string PlaySettings::rateList()
{
    std::string list;
    for (const RateName& name : RATES)
        list += (list.empty() ? "" : ", ") + std::string(name.file);
    return list;
}

unsigned int PlaySettings::clocksPerStep(Rate rate)
{
    return RATES[index(rate) % RATE_COUNT].clocks;
}
