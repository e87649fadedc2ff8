#include "stat/PadStatistics.h"

#include "key/KeyState.h"
#include "midi/MidiLock.h"
#include "pad/midi/PadEvent.h"

#include <cassert>

PadStatistics::PadStatistics()
    : _transitions {}
    , _previous(NONE)
{
    // Room for the seven entries up front: getSuggestion never allocates on the MIDI thread.
    _suggestion.reserve(7);
}

void PadStatistics::handlePadEvent(PadEvent& event)
{
    if (!KeyState::INSTANCE()->playMode() || !event.midiEvent().isNoteOn())
        return;
    const Chord& chord = event.padData().chord();
    if (chord.empty())
        return;
    const unsigned int to = static_cast<unsigned int>(chord.root() - 1);
    if (_previous <= 6)
        ++_transitions[7 * to + _previous];
    _previous = to;
    fireEvent();
}

void PadStatistics::reset()
{
    MidiGuard guard(MidiLock::mutex());
    _transitions.fill(0);
    _previous = NONE;
    fireEvent();
}

const std::vector<unsigned int>& PadStatistics::getSuggestion(unsigned int from)
{
    assert(from < 7);
    _suggestion.clear();
    for (unsigned int to = 0; to < 7; ++to)
        _suggestion.push_back(_transitions[7 * to + from]);
    return _suggestion;
}

void PadStatistics::addListener(PadStatsListener* listener)
{
    MidiGuard guard(MidiLock::mutex());
    _listeners.push_back(listener);
}

void PadStatistics::fireEvent()
{
    MidiGuard guard(MidiLock::mutex());
    for (PadStatsListener* listener : _listeners)
        listener->handleChange();
}
