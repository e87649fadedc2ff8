/*
 * Counts which root follows which in play mode and passes each counted hit on to the learned
 * model. countHit() pairs a hit with the root the last one left in _previous; breakChain() and
 * clearCounts() forget that root. Listeners hear of new counts through fireEvent(), which
 * countHit() and clearCounts() leave to their callers.
 */
#include "stat/PadStatistics.h"

#include "key/KeyState.h"
#include "pad/midi/PadEvent.h"

#include <cassert>

PadStatistics::PadStatistics()
    : _previous(NONE)
{
    for (std::atomic<std::uint32_t>& count : _transitions)
        count.store(0, std::memory_order_relaxed);
    // Room for the seven entries up front: getSuggestion never allocates.
    _suggestion.reserve(7);
}

void PadStatistics::handlePadEvent(PadEvent& event)
{
    if (countHit(event.padData(), event.midiEvent(), KeyState::INSTANCE()->playMode()))
        fireEvent();
}

bool PadStatistics::countHit(const PadData& pad, const MidiEvent& event, bool playMode)
{
    if (!playMode || !event.isNoteOn())
        return false;
    const Chord& chord = pad.chord();
    if (chord.empty())
        return false;
    // Chord roots are 1-based, the table 0-based: root 5 after root 1 gives to = 4 and from = 0,
    // so cell 7 * 4 + 0 = 28 goes up by one. The first hit of a chain finds NONE and skips the
    // table.
    const unsigned int to = static_cast<unsigned int>(chord.root() - 1);
    const unsigned int from = _previous.load(std::memory_order_relaxed);
    // One writer: a plain increment, atomic only for the GUI's reads.
    if (from <= 6) {
        std::atomic<std::uint32_t>& cell = _transitions[7 * to + from];
        cell.store(cell.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    _previous.store(to, std::memory_order_relaxed);
    // observe() ignores a repeated root, whereas the table above counts it, on its diagonal.
    _learned.observe(to);
    return true;
}

void PadStatistics::clearCounts()
{
    for (std::atomic<std::uint32_t>& count : _transitions)
        count.store(0, std::memory_order_relaxed);
    _previous.store(NONE, std::memory_order_relaxed);
    _learned.clear();
}

void PadStatistics::breakChain()
{
    _previous.store(NONE, std::memory_order_relaxed);
    _learned.breakChain();
}

bool PadStatistics::Snapshot::empty() const
{
    // A single hit makes this false: it counts no transition, but its root is in the learned
    // history.
    return *this == Snapshot();
}

bool PadStatistics::Snapshot::operator==(const Snapshot& other) const
{
    return transitions == other.transitions && learned.pairs == other.learned.pairs
        && learned.history == other.learned.history;
}

PadStatistics::Snapshot PadStatistics::snapshot() const
{
    Snapshot snapshot;
    snapshot.transitions = transitions();
    snapshot.learned = _learned.state();
    return snapshot;
}

bool PadStatistics::restore(const Snapshot& snapshot)
{
    // Goes first because only this step can refuse the snapshot: on false the table is still
    // untouched.
    if (!_learned.restore(snapshot.learned))
        return false;
    for (std::size_t k = 0; k < _transitions.size(); ++k)
        _transitions[k].store(snapshot.transitions[k], std::memory_order_relaxed);
    // The chain starts anew: a run starts with no chord before its first.
    breakChain();
    fireEvent();
    return true;
}

void PadStatistics::reset()
{
    clearCounts();
    fireEvent();
}

std::array<std::uint32_t, 49> PadStatistics::transitions() const
{
    std::array<std::uint32_t, 49> table {};
    for (std::size_t k = 0; k < table.size(); ++k)
        table[k] = _transitions[k].load(std::memory_order_relaxed);
    return table;
}

const std::vector<unsigned int>& PadStatistics::getSuggestion(unsigned int from)
{
    assert(from < 7);
    _suggestion.clear();
    for (unsigned int to = 0; to < 7; ++to)
        _suggestion.push_back(count(from, to));
    return _suggestion;
}

void PadStatistics::addListener(PadStatsListener* listener)
{
    // The pointer is borrowed and never removed, so the listener must outlive its notifications.
    _listeners.push_back(listener);
}

void PadStatistics::fireEvent()
{
    for (PadStatsListener* listener : _listeners)
        listener->handleChange();
}
