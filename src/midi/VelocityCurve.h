#pragma once

#include <array>
#include <optional>
#include <string>

// How a controller pad's velocity becomes the velocity its chord plays at: linear (as it came),
// soft (v' = 127 (v / 127)^0.6, quiet hits louder), hard (exponent 1.6) or fixed (always 100).
// Results are rounded and clamped to 1..127. The curve is a table of 128 bytes, built when the
// curve is chosen (on the MIDI side too: it allocates nothing); looking up is one load.
class VelocityCurve {
public:
    enum class Kind : unsigned char { LINEAR, SOFT, HARD, FIXED };
    static constexpr unsigned int KIND_COUNT = 4;

    explicit VelocityCurve(Kind kind = Kind::LINEAR);

    void kind(Kind kind);
    Kind kind() const { return _kind; }
    // A note-on's velocity 1..127 through the curve; 0 (a note-off) stays 0.
    unsigned char apply(unsigned char velocity) const { return _table[velocity & 0x7F]; }

    // The settings' names: "linear", "soft", "hard", "fixed".
    static const char* name(Kind kind);
    static std::optional<Kind> parse(const std::string& text);
    // The player's: "Linear", "Soft", ...
    static const char* label(Kind kind);

private:
    Kind _kind;
    std::array<unsigned char, 128> _table;
};
