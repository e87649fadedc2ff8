#pragma once

#include "midi/PlaySettings.h"

#include <cstdint>
#include <string>

// What the shaping stage plays by now: the play settings, the latch and the tempo with its
// source. The MIDI side publishes it whole in one 64-bit word after every change (its own, a
// MIDI control's, the GUI's), so that the GUI, and whatever records the output, reads a
// consistent copy without a lock. A value type.
struct PlayState {
    // Tempos in hundredths of a beat a minute.
    static constexpr unsigned int MIN_TEMPO = 2000;
    static constexpr unsigned int MAX_TEMPO = 30000;
    static constexpr unsigned int DEFAULT_TEMPO = 12000;

    PlaySettings settings;
    bool latch = false;
    // The internal tempo (20 to 300), and the tempo that plays now: the internal one, or what the
    // MIDI clock measures while it is followed (then `clock`; at most 655.35).
    unsigned int internalTempo = DEFAULT_TEMPO;
    unsigned int tempo = DEFAULT_TEMPO;
    bool clock = false;

    bool operator==(const PlayState&) const = default;

    std::uint64_t pack() const;
    static PlayState unpack(std::uint64_t word);
    // Hundredths clamped into 20 to 300 beats a minute.
    static unsigned int clampTempo(double bpm);
    // "120", or "98.5" where the tempo is not a whole number (tenths, rounded).
    static std::string tempoText(unsigned int hundredths);
    // The status line's fields as they read for state: "Strum up 25 ms", "Arp up 1/8" (nothing for
    // block); "♩ 120 internal" while an arpeggio plays, "♩ 98.0 MIDI clock" while the clock is
    // followed, else nothing.
    static std::string styleField(const PlayState& state);
    static std::string tempoField(const PlayState& state);
};
