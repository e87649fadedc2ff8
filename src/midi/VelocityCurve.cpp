/*
 * Fills a table of 128 output velocities whenever a kind is set, so that the curve's arithmetic
 * runs there and not once per note, and translates kinds to and from their texts by position in
 * one array.
 */
#include "midi/VelocityCurve.h"

#include <algorithm>
#include <cmath>

namespace {

struct Name {
    const char* name;
    const char* label;
};

// Rows follow the order of Kind, because index() and parse() convert between row and kind by
// number.
const Name NAMES[VelocityCurve::KIND_COUNT] = {
    { "linear", "Linear" },
    { "soft", "Soft" },
    { "hard", "Hard" },
    { "fixed", "Fixed" },
};

unsigned int index(VelocityCurve::Kind kind)
{
    return static_cast<unsigned int>(kind) % VelocityCurve::KIND_COUNT;
}

} // namespace

VelocityCurve::VelocityCurve(Kind kind)
    : _kind(kind)
    , _table {}
{
    this->kind(kind);
}

void VelocityCurve::kind(Kind kind)
{
    _kind = kind;
    // Set apart from the loop, or FIXED would turn a note-off into a note at 100.
    _table[0] = 0;
    for (unsigned int v = 1; v < 128; ++v) {
        double out = v;
        // For v = 64, SOFT gives 84 and HARD gives 42.
        if (kind == Kind::SOFT || kind == Kind::HARD)
            out = 127.0 * std::pow(v / 127.0, kind == Kind::SOFT ? 0.6 : 1.6);
        else if (kind == Kind::FIXED)
            out = 100.0;
        // HARD takes v = 1 to about 0.05, which rounds to 0, a note-off; the clamp keeps it at 1.
        _table[v] = static_cast<unsigned char>(std::clamp<long>(std::lround(out), 1, 127));
    }
}

const char* VelocityCurve::name(Kind kind)
{
    return NAMES[index(kind)].name;
}

const char* VelocityCurve::label(Kind kind)
{
    return NAMES[index(kind)].label;
}

std::optional<VelocityCurve::Kind> VelocityCurve::parse(const std::string& text)
{
    for (unsigned int i = 0; i < KIND_COUNT; ++i)
        if (text == NAMES[i].name)
            return static_cast<Kind>(i);
    return std::nullopt;
}
