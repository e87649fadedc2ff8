#pragma once

#include "pad/midi/PadEventListener.h"
#include "stat/PadStatsListener.h"
#include "stat/map/SuggestMap.h"

#include <array>
#include <cstdint>
#include <vector>

// Learns which chord root the player tends to play after which: in play mode every hit on a pad
// with a chord counts the transition from the previous counted root, in a 7 x 7 table.
// Threads: handlePadEvent runs on the pad-event path with the MIDI lock held (MIDI input thread
// for controller pads, GUI thread for keyboard pads); reset and addListener run on the GUI thread
// and take the lock themselves; getSuggestion, count and previous are read under the lock (the
// suggestor and the box plot call them from inside pad events or change notifications). Nothing
// here allocates once constructed.
class PadStatistics : public PadEventListener, public SuggestMap {
public:
    // Above 6: no chord counted yet.
    static const unsigned int NONE = 10;

    PadStatistics();

    void handlePadEvent(PadEvent& event) override;
    void reset();
    // Entry to: how often root to followed root from (0-based, from < 7). The list is a member,
    // overwritten by the next call.
    const std::vector<unsigned int>& getSuggestion(unsigned int from) override;
    void addListener(PadStatsListener* listener);
    void fireEvent();

    // The count of root to following root from.
    std::uint32_t count(unsigned int from, unsigned int to) const
    {
        return _transitions[7 * to + from];
    }
    const std::array<std::uint32_t, 49>& transitions() const { return _transitions; }
    unsigned int previous() const { return _previous; }

private:
    std::array<std::uint32_t, 49> _transitions;
    unsigned int _previous;
    std::vector<PadStatsListener*> _listeners;
    std::vector<unsigned int> _suggestion;
};
