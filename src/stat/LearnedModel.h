#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

// Learns what the player plays after what, to suggest the next chord root. It keeps the roots of
// the last chord changes as they were played (a repeated root is no change) and, for all time,
// how often each root followed each pair of roots. A suggestion starts from the tonal table and
// mixes in, each on top of the one before: what followed the last root and the last two over the
// player's whole history (their habits), then what followed each ever longer recent run of roots
// like the one just played, recent playing weighted far above old (the song being played).
// Threads: [CYCLE] observe, breakChain and clear (the one writer, which never waits); [GUI]
// strengths and state, which read it whole without a lock (a sequence count that the writer
// bumps around each change; a read that overlapped a change is read again). restore and the
// constructor run before the MIDI side counts into it. Nothing here allocates once constructed,
// except state().
class LearnedModel {
public:
    // The roots kept, breaks included: older changes would weigh less than a billionth of the
    // newest.
    static constexpr unsigned int HISTORY = 512;
    // The longest run of roots looked for in what was played: sections of songs repeat.
    static constexpr unsigned int ORDER = 12;
    // In the history: no chord change joins the roots on either side.
    static constexpr std::uint8_t BREAK = 7;

    // What is kept across runs: the history, oldest first, and the pair counts, entry
    // 49 x first + 7 x second + next.
    struct State {
        std::vector<std::uint8_t> history;
        std::array<std::uint32_t, 343> pairs {};
    };

    LearnedModel();

    // [CYCLE] A counted hit on the 0-based root; a repeated root changes nothing.
    void observe(unsigned int root);
    // [CYCLE] The next root does not follow the last one (a new song or phrase).
    void breakChain();
    // [CYCLE] Forgets everything.
    void clear();

    // [GUI] The probability of each 0-based root coming next after a chord on root, given the
    // order-1 counts (how often root to followed root from, entry 7 x to + from, as the pad
    // statistics keep them). The context is what was played when root is the last root
    // observed, else root alone. The root itself gets 0: no change is no suggestion.
    void strengths(unsigned int root, const std::array<std::uint32_t, 49>& transitions,
        std::array<float, 7>& out);

    // [GUI] A consistent copy of everything learned.
    State state() const;
    // Takes a saved state (before the MIDI side counts into this model). False, and nothing
    // changed, for a state with a root out of range or a history too long.
    bool restore(const State& state);
    static bool valid(const State& state);

private:
    // [CYCLE] The stores of one change, the sequence count odd around them.
    template <typename Change> void change(Change&& stores);
    void append(std::uint8_t root);
    // [GUI] The history (oldest first, HISTORY entries of room) and the pair counts, whole
    // unless every one of tries overlapped a change; returns the number of roots copied.
    unsigned int copy(int tries, std::uint8_t* history, std::uint32_t* pairs) const;

    // Written by the MIDI side only: odd while a change is under way. A change's stores are
    // releases after the odd count, a copy's loads acquires before the count is read again: a
    // copy that saw any store of a change sees the count moved, and is taken again.
    std::atomic<std::uint32_t> _version;
    // Ring of the last HISTORY entries; _length counts every entry ever appended.
    std::array<std::atomic<std::uint8_t>, HISTORY> _ring;
    std::atomic<std::uint64_t> _length;
    std::array<std::atomic<std::uint32_t>, 343> _pairs;
    // [GUI] Work space of strengths(), allocated once.
    std::array<std::uint8_t, HISTORY> _view;
    std::array<std::uint32_t, 343> _viewPairs;
};
