#pragma once

#include <cstdint>
#include <optional>
#include <string>

// How the shaping stage plays a chord in time: the play style of a pad set and its values, as
// the pad set file keeps them. A value type, copied between the threads in commands and in
// PlayState's packed word; the names below are the file's and the player's.
struct PlaySettings {
    // In the order S steps through them.
    enum class Style : std::uint8_t {
        BLOCK,
        STRUM_UP,
        STRUM_DOWN,
        STRUM_ALTERNATE,
        ARP_UP,
        ARP_DOWN,
        ARP_UPDOWN
    };
    static constexpr unsigned int STYLE_COUNT = 7;
    // One arpeggio step, longest first: 9 moves down the list, 0 up.
    enum class Rate : std::uint8_t {
        QUARTER,
        EIGHTH,
        EIGHTH_TRIPLET,
        SIXTEENTH,
        SIXTEENTH_TRIPLET,
        THIRTY_SECOND
    };
    static constexpr unsigned int RATE_COUNT = 6;

    // Strum: milliseconds between successive notes.
    static constexpr unsigned int DEFAULT_STEP = 25;
    static constexpr unsigned int MAX_STEP = 100;
    static constexpr unsigned int STEP_UNIT = 5;
    // Arpeggio: how much of its step a note sounds, in per cent; over how many octaves.
    static constexpr unsigned int DEFAULT_GATE = 80;
    static constexpr unsigned int MIN_GATE = 10;
    static constexpr unsigned int MAX_GATE = 100;
    static constexpr unsigned int DEFAULT_OCTAVES = 1;
    static constexpr unsigned int MAX_OCTAVES = 3;
    // MIDI clocks in a quarter note.
    static constexpr unsigned int CLOCKS_PER_QUARTER = 24;

    Style style = Style::BLOCK;
    unsigned int step = DEFAULT_STEP;
    Rate rate = Rate::EIGHTH;
    unsigned int gate = DEFAULT_GATE;
    unsigned int octaves = DEFAULT_OCTAVES;

    bool operator==(const PlaySettings&) const = default;
    // Block with every value at its default: a pad set file leaves such settings out.
    bool isDefault() const { return *this == PlaySettings {}; }
    // Every value within its range.
    bool valid() const;

    static bool strums(Style style);
    static bool arpeggiates(Style style);
    // Wrapping, in the order of Style.
    static Style next(Style style);
    static Style previous(Style style);
    // The next shorter or longer rate; the ends stay.
    static Rate shorter(Rate rate);
    static Rate longer(Rate rate);
    // The style's time one notch shorter (9) or longer (0): a strum's step by STEP_UNIT, an
    // arpeggio's rate; block has none. The settings as they are when nothing moves.
    PlaySettings shorterTime() const;
    PlaySettings longerTime() const;

    // The file's names: "block", "strum-up", ...; "1/4", "1/8", "1/8T", ...
    static const char* fileValue(Style style);
    static const char* fileValue(Rate rate);
    static std::optional<Style> parseStyle(const std::string& text);
    static std::optional<Rate> parseRate(const std::string& text);
    // The player's names: "Block", "Strum up", ...
    static const char* label(Style style);
    // Every file name of the styles, or of the rates, in order, comma-separated (for messages).
    static std::string styleList();
    static std::string rateList();
    // MIDI clocks in one step of the rate (24 a quarter note).
    static unsigned int clocksPerStep(Rate rate);
};
