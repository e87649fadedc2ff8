/*
 * Lights the pads and chord items that fit what may follow the chord just hit, and clears them on
 * release. source() settles which root and mode an event stands for, light() gets the suggested
 * triads from the chooser, match() turns them into one glow per pad and item, and lightPads() and
 * lightChordItems() apply those glows. The glow arrays are scratch space shared by these steps, so
 * matching has to come before lighting. strongestPad() reuses the pad half of the matching without
 * lighting anything.
 */
#include "stat/gfx/ChordSuggestor.h"

#include "pad/gfx/PadControllerObject.h"
#include "pad/midi/MidiRemapper.h"
#include "pad/midi/PadEvent.h"
#include "select/ChordSelector.h"
#include "stat/PadStatistics.h"

#include <algorithm>
#include <cassert>

namespace {

// The number of shared degree classes (Chord::compare) when one chord lies within the other,
// else 0. The candidate comes as its class counts: a pad may hold many degrees, and every
// triad is compared with it.
int matchOf(const Chord& suggested, const ChordSuggestor::DegreeClasses& candidate)
{
    if (candidate.size == 0)
        return 0;
    unsigned int m = 0;
    for (int degree : suggested.scaleValues())
        m += candidate.count[static_cast<unsigned int>(degree) % 7];
    // For the triad 1 3 5, a candidate 1 3 5 7 gives m = 3, the whole triad, and 1 5 gives m = 2,
    // the whole candidate. 1 3 6 also gives 2, but that is neither, so it does not match.
    return m == suggested.scaleValues().size() || m == candidate.size ? static_cast<int>(m) : 0;
}

float glowOf(float strength, int m, const ChordSuggestor::DegreeClasses& candidate)
{
    // The larger chord is diluted: a triad inside a four-note candidate glows at 3/4 of its
    // strength, a candidate inside the triad at full strength. The size is not 0 here, as
    // matchOf() gives 0 for an empty candidate and callers then skip this.
    return strength * static_cast<float>(m) / static_cast<float>(candidate.size);
}

}

ChordSuggestor::DegreeClasses ChordSuggestor::DegreeClasses::of(const Chord& chord)
{
    DegreeClasses classes;
    for (int degree : chord.scaleValues())
        ++classes.count[static_cast<unsigned int>(degree) % 7];
    classes.size = static_cast<unsigned int>(chord.scaleValues().size());
    return classes;
}

ChordSuggestor::ChordSuggestor(MidiRemapper& remapper, PadControllerObject& pads,
    ChordSelector& selector, PadStatistics& statistics)
    : _remapper(remapper)
    , _padControllerObject(pads)
    , _selector(selector)
    , _statistics(statistics)
    , _chooser(statistics)
    , _padGlow {}
    , _itemGlow(8u * selector.columnCount(), -1.0f)
    , _itemClasses(8u * selector.columnCount())
{
    // Degrees may run past 7, as in 6 8 10 for the sixth triad; matchOf() folds them by % 7, so 8
    // meets 1 and 10 meets 3.
    for (unsigned int degree = 1; degree <= 7; ++degree)
        for (unsigned int d : { degree, degree + 2, degree + 4 })
            _triads[degree - 1].addScaleValue(d);
}

void ChordSuggestor::handlePadEvent(PadEvent& event)
{
    unsigned int root = 0;
    SuggestMode mode = this->mode();
    if (source(event, root, mode))
        light(event, root, mode);
}

bool ChordSuggestor::source(PadEvent& event, unsigned int& root, SuggestMode& mode)
{
    const unsigned int id = event.padData().id();
    assert(id < 16);
    Lit& lit = _lit[id];
    if (event.midiEvent().isNoteOn()) {
        if (!event.played())
            return false;
        root = event.root();
        // Remembers what this hit lit, so that its release clears the same suggestions even if the
        // pad's chord or the mode has changed in between.
        lit = { true, root, mode };
        return true;
    }
    if (!event.midiEvent().isNoteOff())
        return false;
    if (lit.on) {
        // The counting modes' lists hold all seven triads, so they also clear what a tonal hit
        // lit, whatever the mode is now.
        root = lit.root;
        if (lit.mode != SuggestMode::TONAL)
            mode = lit.mode;
        lit.on = false;
        return true;
    }
    // A release with no remembered hit falls back on the event's own root and the current mode.
    if (!event.played())
        return false;
    root = event.root();
    return true;
}

void ChordSuggestor::light(PadEvent& event, unsigned int root, SuggestMode mode)
{
    // The pads' chords can change between events, so their classes are taken afresh before
    // matching reads them.
    takePadClasses();
    SuggestionChooser::Suggestions suggestions;
    unsigned int n = 0;
    if (event.midiEvent().isNoteOff() && mode != SuggestMode::TONAL) {
        // A release clears what matches any of the seven triads: no strength is needed.
        for (unsigned int degree = 1; degree <= 7; ++degree)
            suggestions[n++] = { degree, 0.0f };
    } else {
        n = _chooser.choose(root, mode, suggestions);
    }
    match(suggestions, n);
    lightPads(event);
    lightChordItems(event);
}

int ChordSuggestor::strongestPad(unsigned int latest, unsigned int root)
{
    takePadClasses();
    SuggestionChooser::Suggestions suggestions;
    // The list is passed by reference, so choose() has filled it by the time matchPads() reads it.
    matchPads(suggestions, _chooser.choose(root, mode(), suggestions));
    int strongest = -1;
    float glow = 0.0f;
    for (unsigned int id = 0; id < _remapper.padCount() && id < 16; ++id)
        if (id != latest && _padGlow[id] > glow) {
            strongest = static_cast<int>(id);
            glow = _padGlow[id];
        }
    return strongest;
}

void ChordSuggestor::matchPads(const SuggestionChooser::Suggestions& suggestions, unsigned int n)
{
    // -1 marks a pad that matches no suggested triad, as distinct from 0, a match of no strength,
    // which still has to be lit or cleared.
    _padGlow.fill(-1.0f);
    for (unsigned int i = 0; i < n; ++i) {
        const Chord& chord = triad(suggestions[i].degree);
        for (unsigned int id = 0; id < _remapper.padCount() && id < 16; ++id) {
            const int m = matchOf(chord, _padClasses[id]);
            if (m != 0)
                _padGlow[id]
                    = std::max(_padGlow[id], glowOf(suggestions[i].strength, m, _padClasses[id]));
        }
    }
}

void ChordSuggestor::match(const SuggestionChooser::Suggestions& suggestions, unsigned int n)
{
    matchPads(suggestions, n);
    const std::size_t items = 8u * _selector.columnCount();
    // The selector's column count may have changed since the last event; both arrays must keep 8
    // entries per column, item j of column c at 8 * c + j.
    if (_itemGlow.size() != items) {
        _itemGlow.resize(items);
        _itemClasses.resize(items);
    }
    std::fill(_itemGlow.begin(), _itemGlow.end(), -1.0f);
    // Each item's chord by class once, not once per triad.
    for (unsigned int c = 0; c < _selector.columnCount(); ++c)
        for (unsigned int j = 0; j < 8; ++j)
            _itemClasses[8 * c + j] = DegreeClasses::of(_selector.getColumn(c)->chord(j));
    for (unsigned int i = 0; i < n; ++i) {
        const Chord& chord = triad(suggestions[i].degree);
        const float strength = suggestions[i].strength;
        for (std::size_t k = 0; k < items; ++k) {
            const int m = matchOf(chord, _itemClasses[k]);
            if (m != 0)
                _itemGlow[k] = std::max(_itemGlow[k], glowOf(strength, m, _itemClasses[k]));
        }
    }
}

void ChordSuggestor::lightPads(PadEvent& event)
{
    const unsigned int hit = event.padData().id();
    const bool on = event.midiEvent().isNoteOn();
    for (unsigned int id = 0; id < _remapper.padCount() && id < 16; ++id) {
        if (id == hit || _padGlow[id] < 0.0f)
            continue;
        PadObject& pad = _padControllerObject.pad(static_cast<int>(id)).padObject;
        if (on)
            pad.suggest(_padGlow[id]);
        else if (pad.state != PadObject::HIT)
            pad.idle();
    }
}

void ChordSuggestor::lightChordItems(PadEvent& event)
{
    const bool on = event.midiEvent().isNoteOn();
    for (unsigned int c = 0; c < _selector.columnCount(); ++c) {
        ChordColumn& column = *_selector.getColumn(c);
        for (unsigned int j = 0; j < 8; ++j) {
            const float glow = _itemGlow[8 * c + j];
            // On release the strengths do not matter: each item that matched goes back to a glow
            // of 0, and the others are left alone.
            if (glow >= 0.0f)
                column.item(j).suggest(on ? glow : 0.0f);
        }
    }
}

void ChordSuggestor::takePadClasses()
{
    for (unsigned int id = 0; id < _remapper.padCount() && id < 16; ++id)
        _padClasses[id] = DegreeClasses::of(_remapper.padData(id).chord());
}

Chord& ChordSuggestor::triad(unsigned int degree)
{
    assert(degree >= 1 && degree <= 7);
    return _triads[degree - 1];
}
