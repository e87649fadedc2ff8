/*
 * Routes each pad hit to one of three ways of playing and remembers in _modes which one took it,
 * so that its release goes back the same way even after the style has changed. Whole chords pass
 * straight to _next; strums and arpeggios leave notes waiting, which playDue() merges by time. A
 * cycle runs beginCycle(), then input() for each message, then endCycle(), around one clock that
 * playDue() moves while it plays. _latched marks the sources whose release was held back. Controls
 * that change something end in publish(), which gives other threads the state as one atomic word.
 */
#include "midi/Shaper.h"

#include <algorithm>

Shaper::Shaper(ChordSink& next, MidiClock& clock)
    : _next(next)
    , _clock(clock)
    , _tempo(clock)
    , _strummer(next)
    , _arpeggiator(next, _tempo)
    , _latch(false)
    , _alternateUp(true)
    , _woken(false)
    , _shown(0)
    , _published(0)
    , _dropped(0)
{
    _modes.fill(Mode::NONE);
    // The complement differs from the default state's word in every bit, so publish() does not
    // take a default first state for one already shown.
    _shown = ~PlayState {}.pack();
    publish();
}

void Shaper::sound(unsigned int source, const MidiEvent& form, const int* notes, std::size_t count)
{
    // Any hit ends what the latch holds, before its own notes sound.
    if (_latched.any())
        endLatched();
    // A source that still sounds is released first.
    if (_modes[source] != Mode::NONE)
        finishHit(source, nullptr, false);
    const std::vector<unsigned char>& bytes = form.message();
    const unsigned char channel = bytes[0] & 0x0F;
    const unsigned char velocity = bytes.size() > 2 ? bytes[2] : 0;
    // A hit without notes has nothing to spread in time, so it goes on as a block whatever the
    // style.
    const PlaySettings::Style style = count == 0 ? PlaySettings::Style::BLOCK : _settings.style;
    if (PlaySettings::strums(style)) {
        const std::uint64_t now = _clock.now();
        bool up = style == PlaySettings::Style::STRUM_UP;
        if (style == PlaySettings::Style::STRUM_ALTERNATE) {
            // One direction serves all pads: a strum-alternate hit flips it, whichever source it
            // comes from.
            up = _alternateUp;
            _alternateUp = !_alternateUp;
        }
        // The step is in milliseconds and the rate in units a second: a step of 20 at a rate of
        // 48000 makes 960 units.
        const double stepUnits = _settings.step * _clock.rate() / 1000.0;
        const std::size_t dropped
            = _strummer.start(source, channel, velocity, notes, count, up, now, stepUnits);
        if (dropped > 0)
            _dropped.fetch_add(dropped, std::memory_order_relaxed);
        _modes[source] = Mode::STRUM;
    } else if (PlaySettings::arpeggiates(style)) {
        _arpeggiator.hit(source, channel, velocity, notes, count, _settings, _clock.now());
        _modes[source] = Mode::ARP;
    } else {
        // Whatever the source still has waiting goes with the whole release sound() begins with.
        _strummer.cancel(source);
        _arpeggiator.forget(source);
        _next.sound(source, form, notes, count);
        _modes[source] = Mode::BLOCK;
    }
}

bool Shaper::release(unsigned int source, const MidiEvent& form)
{
    return release(source, &form);
}

bool Shaper::release(unsigned int source)
{
    return release(source, nullptr);
}

bool Shaper::release(unsigned int source, const MidiEvent* form)
{
    // No hit is tracked here, so the next stage decides what the release does and its answer is
    // passed on.
    if (_modes[source] == Mode::NONE)
        return form != nullptr ? _next.release(source, *form) : _next.release(source);
    if (_latch) {
        // The mode stays set, so that finishHit() can still end the chord in the right way later.
        _latched.set(source);
        return true;
    }
    finishHit(source, form, false);
    return true;
}

// The form matters to a block alone, atOnce to strums and arpeggios alone. Mode and latch bit are
// cleared together, so no source stays latched without a hit to end.
void Shaper::finishHit(unsigned int source, const MidiEvent* form, bool atOnce)
{
    switch (_modes[source]) {
    case Mode::BLOCK:
        if (form != nullptr)
            _next.release(source, *form);
        else
            _next.release(source);
        break;
    case Mode::STRUM:
        if (atOnce)
            _strummer.end(source);
        else
            _strummer.release(source, _clock.now());
        break;
    case Mode::ARP:
        _arpeggiator.release(source, atOnce);
        break;
    case Mode::NONE:
        break;
    }
    _modes[source] = Mode::NONE;
    _latched.reset(source);
}

void Shaper::endLatched()
{
    // finishHit() clears the bit, so the loop stops once the last latched source is done.
    for (unsigned int source = 0; _latched.any() && source < _latched.size(); ++source)
        if (_latched.test(source))
            finishHit(source, nullptr, true);
}

void Shaper::releaseAll()
{
    forgetAll();
    _next.releaseAll();
}

void Shaper::silence(bool send)
{
    forgetAll();
    _next.silence(send);
}

void Shaper::forgetAll()
{
    _strummer.clear();
    _arpeggiator.clear();
    _modes.fill(Mode::NONE);
    _latched.reset();
}

void Shaper::soundNote(unsigned int source, const MidiEvent& form, int note)
{
    _next.soundNote(source, form, note);
}

bool Shaper::releaseNote(unsigned int source, int note)
{
    return _next.releaseNote(source, note);
}

void Shaper::retune(unsigned int source, const int* notes, std::size_t count)
{
    if (_modes[source] == Mode::ARP)
        _arpeggiator.retune(source, notes, count);
}

// ---- time ----

bool Shaper::idle() const
{
    return !_tempo.following() && _strummer.due() == UINT64_MAX && _arpeggiator.due() == UINT64_MAX;
}

void Shaper::beginCycle()
{
    // Most cycles have nothing timed: they ask no clock.
    if (idle())
        return;
    const std::uint64_t now = _clock.now();
    // The tempo is settled first, so that the arpeggiator knows of the change before anything due
    // is played.
    if (_tempo.check(now)) {
        _arpeggiator.tempoChanged(now);
        publish();
    }
    // The limit is exclusive: now + 1 lets out a note due exactly at now.
    playDue(now + 1);
}

void Shaper::input(const MidiEvent& event)
{
    const std::vector<unsigned char>& bytes = event.message();
    const bool clock = !bytes.empty() && bytes[0] == 0xF8;
    if (!clock && idle())
        return;
    const std::uint64_t now = _clock.now();
    playDue(now + 1);
    if (!clock)
        return;
    const bool following = _tempo.following();
    // clock() may itself time out the old clock and still return false; comparing the source
    // before and after catches that change too.
    if (_tempo.clock(now) || following != _tempo.following())
        _arpeggiator.tempoChanged(now);
    else
        _arpeggiator.clock(now);
    publish();
}

void Shaper::endCycle()
{
    if (idle()) {
        // A wake set earlier is cancelled once; later idle cycles leave the clock alone.
        if (_woken) {
            _woken = false;
            _clock.wakeAt(UINT64_MAX);
        }
        return;
    }
    playDue(_clock.cycleEnd());
    const std::uint64_t wake = std::min({ _strummer.due(), _arpeggiator.due(), _tempo.timeout() });
    _woken = wake != UINT64_MAX;
    _clock.wakeAt(wake);
}

void Shaper::playDue(std::uint64_t limit)
{
    std::uint64_t strum = _strummer.due();
    std::uint64_t arp = _arpeggiator.due();
    if (strum >= limit && arp >= limit)
        return;
    const std::uint64_t back = _clock.now();
    for (;;) {
        const std::uint64_t at = std::min(strum, arp);
        if (at >= limit)
            break;
        _clock.moveTo(at);
        // At equal times the strum goes first. Playing can change what waits, so both due times
        // are read again before the next round.
        if (strum <= arp)
            _strummer.playNext();
        else
            _arpeggiator.act(at);
        strum = _strummer.due();
        arp = _arpeggiator.due();
    }
    _clock.moveTo(back);
}

// ---- controls ----

void Shaper::settings(const PlaySettings& settings, bool loaded)
{
    if (!settings.valid())
        return;
    _settings = settings;
    if (loaded)
        _alternateUp = true;
    _arpeggiator.settings(settings, _clock.now());
    publish();
}

void Shaper::nextStyle()
{
    PlaySettings next = _settings;
    next.style = PlaySettings::next(next.style);
    settings(next);
}

void Shaper::previousStyle()
{
    PlaySettings previous = _settings;
    previous.style = PlaySettings::previous(previous.style);
    settings(previous);
}

void Shaper::latch(bool on)
{
    if (on == _latch)
        return;
    _latch = on;
    // Unlike endLatched(), this lets a strum's notes end one step after another.
    for (unsigned int source = 0; !on && _latched.any() && source < _latched.size(); ++source)
        if (_latched.test(source))
            finishHit(source, nullptr, false);
    publish();
}

void Shaper::tempo(unsigned int hundredths)
{
    _tempo.internal(hundredths);
    // While MIDI clock is followed the new value is only stored, and the arpeggio keeps its
    // timing.
    if (!_tempo.following())
        _arpeggiator.tempoChanged(_clock.now());
    publish();
}

void Shaper::tapTempo()
{
    const unsigned int tapped = _taps.tap(static_cast<double>(_clock.now()) / _clock.rate());
    if (tapped != 0)
        tempo(tapped);
}

void Shaper::publish()
{
    PlayState state;
    state.settings = _settings;
    state.latch = _latch;
    state.internalTempo = _tempo.internal();
    state.tempo = _tempo.hundredths();
    state.clock = _tempo.following();
    const std::uint64_t word = state.pack();
    if (word == _shown)
        return;
    _shown = word;
    _published.store(word, std::memory_order_release);
}
