#pragma once

#include "midi/MidiPortListener.h"
#include "midi/PlaySettings.h"

#include <array>
#include <cstdint>

class HitCounter;

// One piece of work the GUI hands the MIDI side, in order with the rest: the chain of stages
// gives each to the stage that owns its state. A record copied through a ring, never shared.
struct MidiCommand {
    // Notes an audition carries: more than any chord of the selector.
    static constexpr unsigned int NOTES = 16;

    enum Kind : std::uint8_t {
        // A keyboard pad's hit (its release travels apart, see PadStage::releaseKey()).
        PAD,
        // An audition sounds or ends.
        SOUND,
        RELEASE,
        RELEASE_ALL,
        PANIC,
        PORT,
        COUNTER,
        RESET_COUNTS,
        VOICE_LEADING,
        // The shaping stage's controls: the play settings (on: a pad set was loaded), the latch
        // (on), the internal tempo (value, hundredths of a beat a minute); the pads' velocity
        // curve (value, a VelocityCurve::Kind); the key or mode changed.
        PLAY,
        LATCH,
        TEMPO,
        VELOCITY_CURVE,
        KEY,
        // Sustain held in the program, on or off.
        SUSTAIN,
        // A program change to the synthesiser, on the output channel.
        PROGRAM,
        // The channel pads and auditions sound on from now on.
        OUTPUT_CHANNEL,
        // The output's capture tap on or off.
        CAPTURE
    };
    // A command of the kind, with the switch of those that turn something on or off.
    static MidiCommand of(Kind kind, bool on = false)
    {
        MidiCommand command;
        command.kind = kind;
        command.on = on;
        return command;
    }

    Kind kind = PAD;
    std::uint8_t id = 0;
    std::uint8_t velocity = 0;
    std::uint8_t channel = 0;
    bool on = false;
    bool playMode = false;
    std::uint8_t count = 0;
    MidiPortChange change = MidiPortChange::INPUT_CHANGED;
    // A keyboard hit's number, so that its release finds it.
    std::uint32_t press = 0;
    HitCounter* counter = nullptr;
    std::uint32_t value = 0;
    PlaySettings play;
    std::array<std::int16_t, NOTES> notes {};
};
