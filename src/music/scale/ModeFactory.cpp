/*
 * Holds the table of scale modes and builds one ScaleMode from each row when the instance is first
 * asked for. Lookup by name indexes the built list directly, so the table order, the enumerator
 * values and the list order have to agree; the first two are checked when compiling. Stepping to
 * the next or previous mode is arithmetic on the enumerator and needs no instance.
 */
#include "music/scale/ModeFactory.h"

#include <array>

ModeFactory* ModeFactory::_singleton = nullptr;

namespace {

struct ModeRow {
    ScaleModeName name;
    const char* label;
    std::array<int, 7> offsets;
};

// In ScaleModeName order.
constexpr ModeRow MODES[ModeFactory::COUNT] = {
    { MAJOR, "Major", { 0, 2, 4, 5, 7, 9, 11 } },
    { MINOR, "Minor", { 0, 2, 3, 5, 7, 8, 10 } },
    { MINOR_H, "Minor(H)", { 0, 2, 3, 5, 7, 8, 11 } },
    { LYDIAN, "Lydian", { 0, 2, 4, 6, 7, 9, 11 } },
    { DORIAN, "Dorian", { 0, 2, 3, 5, 7, 9, 10 } },
    { PHRYGIAN, "Phrygian", { 0, 1, 3, 5, 7, 8, 10 } },
    { MIXOLYDIAN, "Mixolydian", { 0, 2, 4, 5, 7, 9, 10 } },
    { LOCRIAN, "Locrian", { 0, 1, 3, 5, 6, 8, 10 } },
    { MINOR_M, "Minor(M)", { 0, 2, 3, 5, 7, 9, 11 } },
};

constexpr bool inNameOrder()
{
    for (unsigned int i = 0; i < ModeFactory::COUNT; ++i)
        if (MODES[i].name != static_cast<ScaleModeName>(i))
            return false;
    return true;
}
static_assert(inNameOrder(), "a mode's name is its index");

} // namespace

ModeFactory* ModeFactory::INSTANCE()
{
    // A function-local static makes first use thread-safe; _singleton mirrors it.
    static ModeFactory* instance = _singleton = new ModeFactory();
    return instance;
}

ModeFactory::ModeFactory()
{
    initialize();
}

void ModeFactory::initialize()
{
    _modes.clear();
    // Appending in table order is what puts each mode at the index of its name.
    for (const ModeRow& row : MODES)
        _modes.push_back(std::make_unique<ScaleMode>(row.name, row.label, row.offsets));
}

ScaleModeName ModeFactory::nextMode(ScaleModeName n)
{
    return static_cast<ScaleModeName>((n + 1) % COUNT);
}

ScaleModeName ModeFactory::prevMode(ScaleModeName n)
{
    // Adding COUNT - 1 steps back without going below zero: MAJOR gives (0 + 8) % 9 = 8, MINOR_M,
    // and MINOR gives 9 % 9 = 0, MAJOR.
    return static_cast<ScaleModeName>((n + COUNT - 1) % COUNT);
}

std::optional<ScaleModeName> ModeFactory::named(std::string_view label) const
{
    for (const auto& mode : _modes)
        if (mode->label() == label)
            return mode->name();
    return std::nullopt;
}
