/*
 * Turns each GUI change into a command and writes the same value into a local copy, so that
 * state() shows it at once. state() replaces that copy with the shaper's published state once the
 * chain's handled count has reached the number of the last change queued.
 */
#include "pad/midi/PlayControls.h"

#include "pad/midi/MidiChain.h"

#include <utility>

PlayControls::PlayControls(MidiChain& chain, Push push)
    : _chain(chain)
    , _push(std::move(push))
    , _last(0)
    , _curve(VelocityCurve::Kind::LINEAR)
{
}

void PlayControls::settings(const PlaySettings& settings, bool loaded)
{
    if (!settings.valid())
        return;
    MidiCommand command;
    command.kind = MidiCommand::PLAY;
    command.play = settings;
    command.on = loaded;
    pushPlay(command);
    _state.settings = settings;
}

void PlayControls::latch(bool on)
{
    MidiCommand command;
    command.kind = MidiCommand::LATCH;
    command.on = on;
    pushPlay(command);
    _state.latch = on;
}

void PlayControls::tempo(unsigned int hundredths)
{
    MidiCommand command;
    command.kind = MidiCommand::TEMPO;
    command.value = PlayState::clampTempo(hundredths / 100.0);
    pushPlay(command);
    // While the clock flag is set, only the internal tempo changes here; the tempo shown as
    // playing stays as it was.
    _state.internalTempo = command.value;
    if (!_state.clock)
        _state.tempo = command.value;
}

bool PlayControls::tapTempo(double seconds)
{
    const unsigned int tapped = _taps.tap(seconds);
    if (tapped != 0)
        tempo(tapped);
    return tapped != 0;
}

void PlayControls::velocityCurve(VelocityCurve::Kind kind)
{
    _curve = kind;
    MidiCommand command;
    command.kind = MidiCommand::VELOCITY_CURVE;
    command.value = static_cast<std::uint32_t>(kind);
    // Pushed without pushPlay(): the curve is kept apart from _state, so state() has nothing to
    // wait for.
    _push(command);
}

void PlayControls::pushPlay(const MidiCommand& command)
{
    // A dropped command leaves _last as it was, so state() doesn't wait for a change that will
    // never run.
    if (_push(command))
        _last = _chain.commands().pushed();
}

const PlayState& PlayControls::state()
{
    // Once the MIDI side has run the GUI's own changes, what it published is the truth (a MIDI
    // control, the clock or a dropped command may have changed it since).
    if (_chain.commands().handled() >= _last)
        _state = _chain.shaper().state();
    return _state;
}
