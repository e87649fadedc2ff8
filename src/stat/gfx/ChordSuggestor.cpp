/*
 * Turns pad hits and releases into glows on the other pads and on the selector's items.
 * handlePadEvent picks the tonal or the statistical route by the current mode; both let source
 * settle the root from a per-pad record of what was lit, then light asks the chooser for triads
 * and compares them with pads and items. A hit and its release take the same path, and the note-on
 * flag decides between glowing and switching off.
 */
#include "stat/gfx/ChordSuggestor.h"

#include "pad/gfx/PadControllerObject.h"
#include "pad/midi/MidiRemapper.h"
#include "pad/midi/PadEvent.h"
#include "select/ChordSelector.h"
#include "stat/PadStatistics.h"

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
    // For the triad 1 3 5, a candidate 1 3 5 7 shares 3 and contains the triad, and a candidate 1
    // 3 shares 2 and lies within it; 1 3 6 also shares 2 but fits neither way and gives 0.
    return m == suggested.scaleValues().size() || m == candidate.size ? static_cast<int>(m) : 0;
}

float glowOf(float strength, int m, const ChordSuggestor::DegreeClasses& candidate)
{
    // A candidate larger than the triad glows weaker: 3 shared of 4 degrees gives three quarters
    // of the strength. Callers skip m == 0 first, which also keeps an empty candidate from
    // dividing by zero.
    return strength * static_cast<float>(m) / static_cast<float>(candidate.size);
}

}

ChordSuggestor::DegreeClasses ChordSuggestor::DegreeClasses::of(const Chord& chord)
{
    DegreeClasses classes;
    // Octaves fold together: degree 9 counts in class 2, and degree 7 in class 0.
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
{
    // Stacked thirds may run past 7, since matching folds them: degree 6 becomes 6, 8, 10, which
    // are classes 6, 1 and 3.
    for (unsigned int degree = 1; degree <= 7; ++degree)
        for (unsigned int d : { degree, degree + 2, degree + 4 })
            _triads[degree - 1].addScaleValue(d);
}

void ChordSuggestor::handlePadEvent(PadEvent& event)
{
    if (isUsingStats())
        suggestStats(event);
    else
        suggestTonal(event);
}

bool ChordSuggestor::source(PadEvent& event, unsigned int& root, bool& stats)
{
    const unsigned int id = event.padData().id();
    assert(id < 16);
    Lit& lit = _lit[id];
    if (event.midiEvent().isNoteOn()) {
        if (!event.played())
            return false;
        root = event.root();
        // Remembers the root and mode of this hit, because the release may arrive after either has
        // changed.
        lit = { true, root, stats };
        return true;
    }
    if (!event.midiEvent().isNoteOff())
        return false;
    if (lit.on) {
        // The statistical list holds all seven triads, so it also clears what a tonal hit lit.
        root = lit.root;
        stats = stats || lit.stats;
        lit.on = false;
        return true;
    }
    // A release without a recorded hit falls back on the root its own event carries, in the mode
    // of the call.
    if (!event.played())
        return false;
    root = event.root();
    return true;
}

void ChordSuggestor::suggestTonal(PadEvent& event)
{
    unsigned int root = 0;
    bool stats = false;
    if (source(event, root, stats))
        light(event, root, stats);
}

void ChordSuggestor::suggestStats(PadEvent& event)
{
    unsigned int root = 0;
    bool stats = true;
    if (source(event, root, stats))
        light(event, root, stats);
}

void ChordSuggestor::light(PadEvent& event, unsigned int root, bool stats)
{
    takePadClasses();
    SuggestionChooser::Suggestions suggestions;
    const unsigned int n = _chooser.choose(root, stats, suggestions);
    // A pad or item that matches several triads is addressed once per match, in the chooser's
    // order.
    for (unsigned int i = 0; i < n; ++i) {
        Chord& chord = triad(suggestions[i].degree);
        lightPads(event, chord, suggestions[i].strength);
        lightChordItems(event, chord, suggestions[i].strength);
    }
}

void ChordSuggestor::lightPads(PadEvent& event, Chord& chord, float strength)
{
    const unsigned int hit = event.padData().id();
    const bool on = event.midiEvent().isNoteOn();
    for (unsigned int id = 0; id < _remapper.padCount(); ++id) {
        if (id == hit)
            continue;
        assert(id < 16);
        const DegreeClasses& candidate = _padClasses[id];
        const int m = matchOf(chord, candidate);
        if (m == 0)
            continue;
        PadObject& pad = _padControllerObject.pad(static_cast<int>(id)).padObject;
        if (on)
            pad.suggest(glowOf(strength, m, candidate));
        else if (pad.state != PadObject::HIT)
            pad.idle();
    }
}

void ChordSuggestor::lightChordItems(PadEvent& event, Chord& chord, float strength)
{
    const bool on = event.midiEvent().isNoteOn();
    for (unsigned int i = 0; i < _selector.columnCount(); ++i) {
        ChordColumn& column = *_selector.getColumn(i);
        for (unsigned int j = 0; j < 8; ++j) {
            const DegreeClasses candidate = DegreeClasses::of(column.chord(j));
            const int m = matchOf(chord, candidate);
            if (m == 0)
                continue;
            // Items have no separate idle call here; a strength of 0 switches the glow off.
            column.item(j).suggest(on ? glowOf(strength, m, candidate) : 0.0f);
        }
    }
}

void ChordSuggestor::takePadClasses()
{
    // The second bound keeps the writes within the 16 entries of _padClasses.
    for (unsigned int id = 0; id < _remapper.padCount() && id < 16; ++id)
        _padClasses[id] = DegreeClasses::of(_remapper.padData(id).chord());
}

Chord& ChordSuggestor::triad(unsigned int degree)
{
    assert(degree >= 1 && degree <= 7);
    return _triads[degree - 1];
}
