/*
 * Checks that PlayState survives packing into one word, and how tempos, held in hundredths of a
 * beat per minute, are clamped and shown.
 */
#include "midi/PlayState.h"

#include <gtest/gtest.h>

TEST(PlayStateTest, PacksEveryFieldIntoOneWordAndBack)
{
    PlayState state;
    EXPECT_EQ(PlayState::unpack(state.pack()), state);
    state.settings.style = PlaySettings::Style::ARP_UPDOWN;
    state.settings.step = 100;
    state.settings.rate = PlaySettings::Rate::THIRTY_SECOND;
    state.settings.gate = 10;
    state.settings.octaves = 3;
    state.latch = true;
    state.internalTempo = PlayState::MAX_TEMPO;
    state.tempo = 65535;
    state.clock = true;
    EXPECT_EQ(PlayState::unpack(state.pack()), state);
    // Too large a tempo must saturate: cut to 16 bits, 70000 would come back as 4464.
    state.tempo = 70000;
    EXPECT_EQ(PlayState::unpack(state.pack()).tempo, 65535u);
}

TEST(PlayStateTest, TempoIsClampedAndShownAsAWholeNumberOrInTenths)
{
    EXPECT_EQ(PlayState::clampTempo(120), 12000u);
    EXPECT_EQ(PlayState::clampTempo(98.04), 9804u);
    EXPECT_EQ(PlayState::clampTempo(5), PlayState::MIN_TEMPO);
    EXPECT_EQ(PlayState::clampTempo(1000), PlayState::MAX_TEMPO);
    // NaN compares false with everything, so a plain range check could let it through.
    EXPECT_EQ(PlayState::clampTempo(0.0 / 0.0), PlayState::MIN_TEMPO);
    EXPECT_EQ(PlayState::tempoText(12000), "120");
    EXPECT_EQ(PlayState::tempoText(9804), "98");
    EXPECT_EQ(PlayState::tempoText(9850), "98.5");
    // Rounding to tenths comes first: 99.96 becomes 100.0 and loses its zero decimal.
    EXPECT_EQ(PlayState::tempoText(9996), "100");
}
