#pragma once

#include "pad/midi/HitCounter.h"
#include "pad/midi/PadEventListener.h"
#include "stat/LearnedModel.h"
#include "stat/PadStatsListener.h"
#include "stat/map/SuggestMap.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

// Learns which chord root the player tends to play after which: in play mode every hit on a pad
// with a chord counts the transition from the previous counted root, in a 7 x 7 table.
// Threads: the table is the MIDI side's, counted there (countHit, as the remapper's HitCounter)
// and read by the GUI thread at any time through atomics: a hit's count is one increment and no
// display work. [GUI] countsChanged() (after the MIDI side counted), addListener, getSuggestion
// and the listeners' notifications. handlePadEvent and reset count and notify at once, for a
// table that no MIDI side counts into (the remapper's resetCounts() resets one that it does).
// The learned model learns from the same hits, on the same side. Nothing here allocates once
// constructed.
class PadStatistics : public PadEventListener, public SuggestMap, public HitCounter {
public:
    // Above 6: no chord counted yet.
    static const unsigned int NONE = 10;

    PadStatistics();

    // countHit with the key state's play mode, then the listeners when it counted.
    void handlePadEvent(PadEvent& event) override;
    // clearCounts, then the listeners.
    void reset();
    // What is kept across runs: the table, entry 7 x to + from, and the learned model's state.
    struct Snapshot {
        std::array<std::uint32_t, 49> transitions {};
        LearnedModel::State learned;
        // Nothing counted or learned.
        bool empty() const;
        bool operator==(const Snapshot& other) const;
    };

    // [GUI] Entry to: how often root to followed root from (0-based, from < 7). The list is a
    // member, overwritten by the next call.
    const std::vector<unsigned int>& getSuggestion(unsigned int from) override;
    // [GUI]
    void addListener(PadStatsListener* listener);
    void fireEvent();

    // [CYCLE] A hit in play mode on a pad with a chord: counts the transition from the previous
    // counted root. Releases, empty pads and edit mode count nothing.
    bool countHit(const PadData& pad, const MidiEvent& event, bool playMode) override;
    void clearCounts() override;
    // [CYCLE] The next hit does not follow the last one: it counts no transition (a new song).
    void breakChain();
    // [GUI] The listeners hear of counts the MIDI side made.
    void countsChanged() override { fireEvent(); }

    // [ANY] The count of root to following root from.
    std::uint32_t count(unsigned int from, unsigned int to) const
    {
        return _transitions[7 * to + from].load(std::memory_order_relaxed);
    }
    // [ANY] A copy of the whole table, entry 7 x to + from.
    std::array<std::uint32_t, 49> transitions() const;
    unsigned int previous() const { return _previous.load(std::memory_order_relaxed); }
    LearnedModel& learned() { return _learned; }

    // [GUI] A copy of everything counted and learned.
    Snapshot snapshot() const;
    // Takes a saved snapshot, before the MIDI side counts into the table (or where none does),
    // and tells the listeners. False, and nothing changed, when the learned state is not valid.
    bool restore(const Snapshot& snapshot);

private:
    std::array<std::atomic<std::uint32_t>, 49> _transitions;
    std::atomic<unsigned int> _previous;
    LearnedModel _learned;
    std::vector<PadStatsListener*> _listeners;
    std::vector<unsigned int> _suggestion;
};
