/*
 * Plays the notes of the held pads one at a time into the ChordSink. Each pad keeps its own pitch
 * set; step() joins the sets, picks the pitch that follows the last one and records what sounds,
 * so that noteOff() ends exactly that note before another starts. Steps arrive in one of two ways:
 * by time, where due() gives the moment and act() plays the step, or by MIDI clock, where clock()
 * counts down to it and act() only ends notes.
 */
#include "midi/Arpeggiator.h"

#include "midi/NoteTracker.h"
#include "midi/Tempo.h"

#include <cassert>
#include <cmath>

Arpeggiator::Arpeggiator(ChordSink& notes, const Tempo& tempo)
    : _notes(notes)
    , _tempo(tempo)
    , _stamps(0)
    , _running(false)
    , _style(PlaySettings::Style::ARP_UP)
    , _anchorTime(0)
    , _anchorStep(0)
    , _stepUnits(1.0)
    , _nextStep(0)
    , _lastStepTime(0)
    , _clocksLeft(0)
    , _byClock(false)
    , _lastPitch(-1)
    , _goingUp(true)
    , _form(0x90, 0, 0, 0)
{
}

void Arpeggiator::fill(Pad& pad, const int* notes, std::size_t count)
{
    pad.notes = PitchSet {};
    for (std::size_t i = 0; i < count; ++i)
        pad.notes.add(NoteTracker::foldNote(notes[i]));
}

void Arpeggiator::hit(unsigned int source, unsigned char channel, unsigned char velocity,
    const int* notes, std::size_t count, const PlaySettings& settings, std::uint64_t now)
{
    assert(source < SOURCES);
    Pad& pad = _pads[source];
    fill(pad, notes, count);
    pad.held = true;
    pad.channel = channel;
    pad.velocity = velocity;
    // A pad hit again becomes the newest too, so owner() then gives it the pitches it shares with
    // others.
    pad.stamp = ++_stamps;
    // A pad that joins only leaves its notes for the next step; the settings passed with its hit
    // are not used.
    if (_running)
        return;
    _running = true;
    _style = settings.style;
    _settings = settings;
    _lastPitch = -1;
    _goingUp = true;
    _byClock = _tempo.following();
    _anchorTime = now;
    _anchorStep = 0;
    _stepUnits = stepUnits();
    _nextStep = 0;
    // Must come after the anchor and step length are set: step() works out the first note's end
    // from stepTime(1).
    step(now);
}

void Arpeggiator::release(unsigned int source, bool now)
{
    Pad& pad = _pads[source];
    if (!pad.held)
        return;
    pad.held = false;
    // Without now the sounding note runs on to its own end, unless this was the last held pad:
    // then stop() ends it below.
    if (now && _sounding.on && _sounding.source == source)
        noteOff();
    for (const Pad& other : _pads)
        if (other.held)
            return;
    stop();
}

void Arpeggiator::retune(unsigned int source, const int* notes, std::size_t count)
{
    // The stamp stays, so new notes do not make the pad the newest. A note already sounding is
    // still ended at its old pitch, which _sounding keeps.
    if (_pads[source].held)
        fill(_pads[source], notes, count);
}

void Arpeggiator::settings(const PlaySettings& settings, std::uint64_t now)
{
    const bool rateChanged = settings.rate != _settings.rate;
    _settings.rate = settings.rate;
    _settings.gate = settings.gate;
    _settings.octaves = settings.octaves;
    // Under the clock no new anchor is needed: the next step reloads _clocksLeft from the new
    // rate.
    if (rateChanged && _running && !_byClock)
        reanchor(now);
}

void Arpeggiator::tempoChanged(std::uint64_t now)
{
    const bool byClock = _tempo.following();
    if (!_running) {
        _byClock = byClock;
        return;
    }
    if (byClock && !_byClock) {
        // The clock's count starts here: the next step after one step of clocks.
        _byClock = true;
        _clocksLeft = PlaySettings::clocksPerStep(_settings.rate);
        return;
    }
    _byClock = byClock;
    if (!byClock)
        reanchor(now);
}

void Arpeggiator::reanchor(std::uint64_t now)
{
    // The next step one step of the new length after the last, or now if that has passed.
    _stepUnits = stepUnits();
    // With the last step at 1000 and a new length of 300, the next is at 1300 when now is 1100,
    // but at 1400 when now is 1400.
    std::uint64_t next = _lastStepTime + static_cast<std::uint64_t>(std::llround(_stepUnits));
    if (next < now)
        next = now;
    _anchorTime = next;
    // Ties the coming step to the new anchor, so that stepTime(_nextStep) is exactly next and
    // later steps count from there.
    _anchorStep = _nextStep;
    if (_sounding.on && _sounding.end > next)
        _sounding.end = next;
}

void Arpeggiator::clock(std::uint64_t time)
{
    if (!_running || !_byClock)
        return;
    // step() reloads the count, so with 6 clocks a step every sixth clock plays.
    if (_clocksLeft > 0 && --_clocksLeft == 0)
        step(time);
}

std::uint64_t Arpeggiator::due() const
{
    // While the clock is followed only the note's end has a time here; the steps come through
    // clock().
    std::uint64_t at = _sounding.on ? _sounding.end : UINT64_MAX;
    if (_running && !_byClock) {
        const std::uint64_t next = stepTime(_nextStep);
        at = next < at ? next : at;
    }
    return at;
}

void Arpeggiator::act(std::uint64_t time)
{
    // At one time the note's end goes before the next step's note.
    if (_sounding.on && _sounding.end <= time) {
        // One call does one thing: a step due at the same time is still reported by due() and
        // needs another act().
        noteOff();
        return;
    }
    if (_running && !_byClock && stepTime(_nextStep) <= time)
        step(time);
}

void Arpeggiator::clear()
{
    for (Pad& pad : _pads)
        pad.held = false;
    _running = false;
    _sounding.on = false;
    _lastPitch = -1;
}

void Arpeggiator::forget(unsigned int source)
{
    if (_sounding.on && _sounding.source == source)
        _sounding.on = false;
}

double Arpeggiator::stepUnits() const
{
    return PlaySettings::clocksPerStep(_settings.rate) * _tempo.clockUnits();
}

std::uint64_t Arpeggiator::stepTime(std::uint64_t k) const
{
    // Multiplies from the anchor instead of adding up rounded steps: a length of 2.5 puts steps 1,
    // 2 and 3 at 3, 5 and 8 after it. k must not be below _anchorStep, as the unsigned difference
    // would wrap.
    return _anchorTime
        + static_cast<std::uint64_t>(
            std::llround(static_cast<double>(k - _anchorStep) * _stepUnits));
}

void Arpeggiator::noteOff()
{
    if (!_sounding.on)
        return;
    _sounding.on = false;
    _notes.releaseNote(_sounding.source, _sounding.note);
}

void Arpeggiator::stop()
{
    noteOff();
    _running = false;
    _lastPitch = -1;
}

void Arpeggiator::step(std::uint64_t time)
{
    // A note that is still on ends just before the next one starts.
    noteOff();
    // Every held pad's notes, in each octave, each pitch once.
    PitchSet pitches;
    for (const Pad& pad : _pads)
        if (pad.held)
            for (unsigned int octave = 0; octave < _settings.octaves; ++octave)
                pitches |= pad.notes.shifted(12 * octave);
    _lastStepTime = time;
    // Counted even when no pitch is found below, so that due() moves on instead of giving the same
    // step again.
    ++_nextStep;
    _clocksLeft = PlaySettings::clocksPerStep(_settings.rate);
    const int pitch = nextPitch(pitches);
    if (pitch < 0)
        return;
    const unsigned int source = static_cast<unsigned int>(owner(pitch));
    const Pad& pad = _pads[source];
    std::vector<unsigned char>& bytes = _form.message();
    bytes[0] = static_cast<unsigned char>(0x90 | pad.channel);
    bytes[1] = static_cast<unsigned char>(pitch);
    bytes[2] = pad.velocity;
    _notes.soundNote(source, _form, pitch);
    _lastPitch = pitch;
    _sounding.on = true;
    _sounding.source = static_cast<unsigned char>(source);
    _sounding.note = static_cast<unsigned char>(pitch);
    if (_byClock) {
        // Its length as the clock runs now; at a gate of 100 the next step's clock ends it.
        _sounding.end = _settings.gate >= PlaySettings::MAX_GATE
            ? UINT64_MAX
            : time + static_cast<std::uint64_t>(std::llround(stepUnits() * _settings.gate / 100.0));
    } else {
        // _nextStep is already the following step here. From 1000 to a next step at 1250, a gate
        // of 50 ends the note at 1125; a step played so late that the next has passed gets length
        // 0.
        const std::uint64_t next = stepTime(_nextStep);
        const double length = next > time ? static_cast<double>(next - time) : 0.0;
        _sounding.end
            = time + static_cast<std::uint64_t>(std::llround(length * _settings.gate / 100.0));
    }
}

int Arpeggiator::owner(int pitch) const
{
    int found = -1;
    for (unsigned int source = 0; source < SOURCES; ++source) {
        const Pad& pad = _pads[source];
        // Skips pads older than the one found, so the newest holder wins whatever its index.
        if (!pad.held || (found >= 0 && _pads[static_cast<unsigned int>(found)].stamp > pad.stamp))
            continue;
        // Undoes the octave shift of step(): over two octaves, pitch 72 belongs to a pad that
        // holds 72 or 60.
        for (unsigned int octave = 0; octave < _settings.octaves; ++octave)
            if (pad.notes.has(pitch - 12 * static_cast<int>(octave))) {
                found = static_cast<int>(source);
                break;
            }
    }
    return found;
}

int Arpeggiator::nextPitch(const PitchSet& pitches)
{
    const int lowest = pitches.lowest();
    if (lowest < 0)
        return -1;
    const int highest = pitches.highest();
    if (_lastPitch < 0) {
        _goingUp = _style != PlaySettings::Style::ARP_DOWN;
        return _goingUp ? lowest : highest;
    }
    int pitch = -1;
    switch (_style) {
    case PlaySettings::Style::ARP_DOWN:
        pitch = pitches.below(_lastPitch);
        return pitch >= 0 ? pitch : highest;
    case PlaySettings::Style::ARP_UPDOWN:
        // Turns at either end without playing it twice.
        pitch = _goingUp ? pitches.above(_lastPitch) : pitches.below(_lastPitch);
        if (pitch >= 0)
            return pitch;
        // From 60, 64, 67 the order is 60, 64, 67, 64, 60, 64. If the other direction has nothing
        // either, the last pitch is the only one left and plays again.
        _goingUp = !_goingUp;
        pitch = _goingUp ? pitches.above(_lastPitch) : pitches.below(_lastPitch);
        return pitch >= 0 ? pitch : (_goingUp ? lowest : highest);
    default:
        // The last pitch need not be held any more: the search takes the next higher one among
        // those held now and wraps to the lowest.
        pitch = pitches.above(_lastPitch);
        return pitch >= 0 ? pitch : lowest;
    }
}
