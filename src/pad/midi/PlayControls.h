#pragma once

#include "midi/PlayState.h"
#include "midi/TapTempo.h"
#include "midi/VelocityCurve.h"
#include "pad/midi/MidiCommand.h"

#include <cstdint>
#include <functional>

class MidiChain;

// The GUI's side of the shaping stage: the play style, the latch, the tempo (and Tab's taps) and
// the controller pads' velocity curve, handed to the MIDI side as commands, and what plays as the
// MIDI side published it (Shaper::state()). The remapper owns it and hands it the commands' way.
// Threads (midi/Threads.h): [GUI].
class PlayControls {
public:
    // Queues a command for the MIDI side; false when it was dropped.
    using Push = std::function<bool(const MidiCommand&)>;

    PlayControls(MidiChain& chain, Push push);

    // The play style and its values for every pad from the next hit (a held chord keeps its
    // style); loaded: a pad set brought them (strum-alternate starts again at up). Invalid
    // settings change nothing.
    void settings(const PlaySettings& settings, bool loaded = false);
    // The latch: a released chord keeps sounding until the next hit; off releases what it held.
    void latch(bool on);
    // The internal tempo, in hundredths of a beat a minute (clamped to 20 to 300).
    void tempo(unsigned int hundredths);
    // A tap at seconds (of any clock that only moves on): from the second tap within two seconds,
    // the internal tempo is the mean of the last taps, up to four. True when it set one.
    bool tapTempo(double seconds);
    // The controller pads' velocity curve (keyboard pads keep their 100), from the next hit.
    void velocityCurve(VelocityCurve::Kind kind);
    VelocityCurve::Kind velocityCurve() const { return _curve; }
    // What plays: the GUI's own changes at once, and what the MIDI side changed by itself (a MIDI
    // control, MIDI clock, the clock's end) once it has run every change the GUI handed it.
    const PlayState& state();

private:
    // A change of what plays: state() waits for the MIDI side to run it.
    void pushPlay(const MidiCommand& command);

    MidiChain& _chain;
    Push _push;
    PlayState _state;
    // The number of the command of the GUI's last change.
    std::uint64_t _last;
    TapTempo _taps;
    VelocityCurve::Kind _curve;
};
