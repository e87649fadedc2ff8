/*
 * Packs the play state into one 64-bit word and back, and formats its tempo and style as text.
 * Packing and unpacking walk the same field widths in the same order with a running bit position,
 * so a field added, moved or resized must change in both. The fields take 56 bits, which leaves 8
 * spare.
 */
#include "midi/PlayState.h"

#include <cmath>
#include <cstdio>

namespace {

// Field widths of the packed word, lowest bits first.
constexpr unsigned int STYLE_BITS = 3, STEP_BITS = 7, RATE_BITS = 3, GATE_BITS = 7, OCTAVE_BITS = 2,
                       FLAG_BITS = 1, TEMPO_BITS = 16;

// Reads the next field and moves the position past it, so the order of calls alone decides which
// field is read.
std::uint64_t field(std::uint64_t word, unsigned int& at, unsigned int bits)
{
    const std::uint64_t value = (word >> at) & ((std::uint64_t { 1 } << bits) - 1);
    at += bits;
    return value;
}

void put(std::uint64_t& word, unsigned int& at, unsigned int bits, std::uint64_t value)
{
    const std::uint64_t mask = (std::uint64_t { 1 } << bits) - 1;
    // The mask keeps an oversized value from spilling into its neighbours. The OR needs the target
    // bits still zero, hence a word that starts at 0. A step of 25 at bit 3 adds 25 << 3 = 200.
    word |= (value & mask) << at;
    at += bits;
}

} // namespace

std::uint64_t PlayState::pack() const
{
    std::uint64_t word = 0;
    unsigned int at = 0;
    put(word, at, STYLE_BITS, static_cast<unsigned int>(settings.style));
    put(word, at, STEP_BITS, settings.step);
    put(word, at, RATE_BITS, static_cast<unsigned int>(settings.rate));
    put(word, at, GATE_BITS, settings.gate);
    // Two bits hold 0 to 3, just enough for the largest octave count; 7 bits hold the limit of 100
    // for step and gate.
    put(word, at, OCTAVE_BITS, settings.octaves);
    put(word, at, FLAG_BITS, latch ? 1 : 0);
    put(word, at, FLAG_BITS, clock ? 1 : 0);
    put(word, at, TEMPO_BITS, internalTempo);
    // Held at the top instead of masked: 70000 becomes 65535, where the mask alone would leave
    // 4464.
    put(word, at, TEMPO_BITS, tempo > 0xFFFF ? 0xFFFF : tempo);
    return word;
}

PlayState PlayState::unpack(std::uint64_t word)
{
    PlayState state;
    unsigned int at = 0;
    // Three bits can also hold 7, which is no style; the cast does not check, and settings.valid()
    // is what tells.
    state.settings.style = static_cast<PlaySettings::Style>(field(word, at, STYLE_BITS));
    state.settings.step = static_cast<unsigned int>(field(word, at, STEP_BITS));
    state.settings.rate = static_cast<PlaySettings::Rate>(field(word, at, RATE_BITS));
    state.settings.gate = static_cast<unsigned int>(field(word, at, GATE_BITS));
    state.settings.octaves = static_cast<unsigned int>(field(word, at, OCTAVE_BITS));
    state.latch = field(word, at, FLAG_BITS) != 0;
    state.clock = field(word, at, FLAG_BITS) != 0;
    state.internalTempo = static_cast<unsigned int>(field(word, at, TEMPO_BITS));
    state.tempo = static_cast<unsigned int>(field(word, at, TEMPO_BITS));
    return state;
}

unsigned int PlayState::clampTempo(double bpm)
{
    // Written as a negation so that a NaN, which fails every comparison, also gives the minimum.
    // With both ends handled first, the rounding below sees only values in range.
    if (!(bpm >= MIN_TEMPO / 100.0))
        return MIN_TEMPO;
    if (bpm >= MAX_TEMPO / 100.0)
        return MAX_TEMPO;
    return static_cast<unsigned int>(std::lround(bpm * 100.0));
}

std::string PlayState::tempoText(unsigned int hundredths)
{
    // Rounds to tenths before choosing the form: 9846 gives 985 and "98.5", while 11996 gives 1200
    // and "120" without a decimal.
    const unsigned int tenths = (hundredths + 5) / 10;
    char text[16];
    if (tenths % 10 == 0)
        std::snprintf(text, sizeof text, "%u", tenths / 10);
    else
        std::snprintf(text, sizeof text, "%u.%u", tenths / 10, tenths % 10);
    return text;
}

std::string PlayState::styleField(const PlayState& state)
{
    const PlaySettings& play = state.settings;
    std::string text = PlaySettings::label(play.style);
    if (PlaySettings::strums(play.style))
        return text + " " + std::to_string(play.step) + " ms";
    if (PlaySettings::arpeggiates(play.style))
        return text + " " + PlaySettings::fileValue(play.rate);
    return "";
}

std::string PlayState::tempoField(const PlayState& state)
{
    // The followed clock comes first and shows for every style, block included, with one decimal
    // even when whole: 9800 reads 98.0. The internal tempo shows only for arpeggios.
    if (state.clock) {
        char text[32];
        std::snprintf(text, sizeof text, "\u2669 %.1f MIDI clock", state.tempo / 100.0);
        return text;
    }
    if (!PlaySettings::arpeggiates(state.settings.style))
        return "";
    return "\u2669 " + PlayState::tempoText(state.internalTempo) + " internal";
}
