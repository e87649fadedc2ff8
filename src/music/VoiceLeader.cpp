#include "music/VoiceLeader.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <limits>

// The search. Sorted, a candidate a_0 <= .. <= a_{n-1} costs the sum of g_k(a_k), where g_k(v) is
// |v - b_k| against the sorted previous chord b_0..b_{m-1} (b_{m-1} for positions past m), and for
// the top position of a chord smaller than the previous one the sum of |v - b_j| over
// b_{n-1}..b_{m-1}. Every target lies in [A, B] = [b_0, b_{m-1}], so each g_k rises with slope at
// least 1 above B and falls with slope at least 1 below A.
//
// Bounds. Let L be a candidate's lowest note, T = max(B, L), and d the number of different notes
// in the pitch class of a note x (1 unless the chord doubles it at the octave).
// - Above T: if x > T and a pitch f of its class with T <= f < x is free, or holds only notes
//   equal to x, moving x down to f keeps the lowest note, the window and distinctness, and every
//   sorted position that changes takes values in [f, x], above B: the cost falls by at least
//   x - f. So in an optimum every such f holds a different note, at most d - 1 of them, and
//   x < T + 12d <= max(B, hi) + 12d.
// - Below A: if x > L and a pitch f of its class with x < f <= A is free, or holds only notes
//   equal to x, moving x up to f lowers the cost likewise. So in an optimum x > A - 12d, unless
//   x is the lowest note, which lies in the range rule's window [lo, hi].
// Every optimum keeps within these bounds, since any other candidate has a strictly cheaper one:
// the lowest of the optima is among them.
//
// The pitches within the bounds rise, and best[mask] is the least key of the chord's notes in mask
// placed as the lowest sorted positions at the pitches passed. At each pitch a note of its class
// not yet placed takes the next position: equal notes in index order, one or several at one pitch;
// two different notes never share one. A key is the cost above the candidate's notes packed bottom
// first, so the least key is the cheapest candidate and, of equal costs, the lowest: best[all] is
// the answer itself. At most 6 classes * 11 octaves of pitches, each updating 32 masks.

namespace {

using Key = std::uint64_t;

constexpr unsigned int NOTE_BITS = 7;
constexpr unsigned int COST_SHIFT = NOTE_BITS * VoiceLeader::MAX_LED;
// No candidate yet. Far above any key (cost < 2^11 above 42 bits of notes), so that adding the
// steps of up to six notes to it neither wraps nor comes below it: the loops need no test.
constexpr Key NONE = Key { 1 } << 62;
constexpr int LOWEST = 0;
constexpr int HIGHEST = 127;

// Without a popcount instruction in the baseline target, std::popcount is a library call.
constexpr std::array<unsigned char, 1u << VoiceLeader::MAX_LED> BITS = [] {
    std::array<unsigned char, 1u << VoiceLeader::MAX_LED> bits {};
    for (unsigned int mask = 0; mask < bits.size(); ++mask)
        bits[mask] = static_cast<unsigned char>(std::popcount(mask));
    return bits;
}();

using Keys = std::array<Key, 1u << VoiceLeader::MAX_LED>;
// What a note at the pitch being passed adds in each sorted position.
using Steps = std::array<Key, VoiceLeader::MAX_LED>;

// Sorted position k's note in a key, the lowest position highest.
unsigned int noteShift(unsigned int k)
{
    return NOTE_BITS * (VoiceLeader::MAX_LED - 1 - k);
}

Key noteKey(unsigned int k, int p)
{
    return static_cast<Key>(p) << noteShift(k);
}

// Equal notes of the chord, bits first .. first + count - 1 of a mask, placed lowest bit first.
struct Run {
    unsigned int first;
    unsigned int count;
};

// Each mask of rest's notes gains one or more of the run's notes at this pitch, all it still lacks
// at most (equal notes may share a pitch), reading from and writing into. The two may be one array
// when the run is alone in its class: then a mask only ever gains more of the same note.
void gain(Keys& into, const Keys& from, const Run& run, unsigned int rest, const Steps& step)
{
    // A single note, most runs, without the loops over equal notes.
    if (run.count == 1) {
        const unsigned int bit = 1u << run.first;
        for (unsigned int other = rest;; other = (other - 1) & rest) {
            into[other | bit] = std::min(into[other | bit], from[other] + step[BITS[other]]);
            if (other == 0)
                break;
        }
        return;
    }
    for (unsigned int j = 0; j < run.count; ++j) {
        const unsigned int have = ((1u << j) - 1) << run.first;
        for (unsigned int other = rest;; other = (other - 1) & rest) {
            const unsigned int k = BITS[other];
            Key key = from[other | have];
            for (unsigned int i = j; i < run.count; ++i) {
                key += step[k + i];
                const unsigned int mask = other | (((2u << i) - 1) << run.first);
                into[mask] = std::min(into[mask], key);
            }
            if (other == 0)
                break;
        }
    }
}

int pitchClass(int note)
{
    return ((note % 12) + 12) % 12;
}

// Insertion sort into a fixed array: at most MAX_NOTES notes, nothing allocated.
unsigned int sortInto(std::array<int, VoiceLeader::MAX_NOTES>& into, std::span<const int> notes)
{
    assert(notes.size() <= VoiceLeader::MAX_NOTES);
    unsigned int size = 0;
    for (int note : notes) {
        unsigned int i = size++;
        for (; i > 0 && into[i - 1] > note; --i)
            into[i] = into[i - 1];
        into[i] = note;
    }
    return size;
}

int sortedCost(const int* a, unsigned int n, const int* b, unsigned int m)
{
    if (n == 0 || m == 0)
        return 0;
    int sum = 0;
    for (unsigned int i = 0; i < std::max(n, m); ++i)
        sum += std::abs(a[std::min(i, n - 1)] - b[std::min(i, m - 1)]);
    return sum;
}

// The window the range rule leaves the lowest note, within the MIDI range; empty when lo > hi.
struct Window {
    int lo;
    int hi;
};

Window windowOf(int lowest)
{
    return { std::max(LOWEST, lowest - VoiceLeader::RANGE),
        std::min(HIGHEST, lowest + VoiceLeader::RANGE) };
}

} // namespace

VoiceLeader::Notes VoiceLeader::lead(
    std::span<const int> previous, std::span<const int> chord) noexcept
{
    assert(previous.size() <= MAX_NOTES);
    Notes voiced;
    voiced.size = sortInto(voiced.values, chord);
    const unsigned int n = voiced.size;
    if (previous.empty() || n == 0 || n > MAX_LED)
        return voiced;
    std::array<int, MAX_NOTES> b;
    const unsigned int m = sortInto(b, previous);
    assert(b[0] >= LOWEST && b[m - 1] <= HIGHEST);
    const Window window = windowOf(voiced.values[0]);
    if (window.lo > window.hi)
        return voiced;

    // Runs of equal notes, and the runs of each pitch class.
    std::array<Run, MAX_LED> runs;
    unsigned int runCount = 0;
    std::array<std::array<unsigned char, MAX_LED>, 12> classRuns;
    std::array<unsigned int, 12> classRunCount {};
    for (unsigned int i = 0; i < n; ++i) {
        if (i > 0 && voiced.values[i] == voiced.values[i - 1]) {
            ++runs[runCount - 1].count;
            continue;
        }
        const int pc = pitchClass(voiced.values[i]);
        classRuns[pc][classRunCount[pc]++] = static_cast<unsigned char>(runCount);
        runs[runCount++] = { i, 1 };
    }
    // The highest pitch any class may reach.
    const int d = static_cast<int>(*std::max_element(classRunCount.begin(), classRunCount.end()));
    const int top = std::max(b[m - 1], window.hi) + 12 * d - 1;
    // Only pitches some note can take: the chord's classes, octave by octave.
    std::array<int, MAX_LED> classes;
    unsigned int classCount = 0;
    for (int pc = 0; pc < 12; ++pc) {
        if (classRunCount[pc] > 0)
            classes[classCount++] = pc;
    }

    const unsigned int all = (1u << n) - 1;
    Keys best;
    best.fill(NONE);
    best[0] = 0;
    Steps step;
    // The top position's targets, b_first..b_{m-1}: the pitches rise, so those at or below the
    // pitch only grow in number, and their sum gives its cost in constant time.
    const unsigned int first = std::min(n, m) - 1;
    int targetSum = 0;
    for (unsigned int j = first; j < m; ++j)
        targetSum += b[j];
    unsigned int split = first;
    int belowSum = 0;
    for (int octave = window.lo - window.lo % 12; octave <= top; octave += 12) {
        for (unsigned int c = 0; c < classCount; ++c) {
            const int pc = classes[c];
            const int p = octave + pc;
            // The bounds above, with this class's d.
            const unsigned int runsHere = classRunCount[pc];
            const int reach = 12 * static_cast<int>(runsHere);
            if (p < window.lo || p > HIGHEST || (p > window.hi && p <= b[0] - reach)
                || p >= std::max(b[m - 1], window.hi) + reach)
                continue;
            // Past the window nothing may start the candidate; below the others' bound only the
            // lowest note (with any equal to it) may land.
            if (p > window.hi)
                best[0] = NONE;
            const bool lowestOnly = p <= b[0] - reach;
            for (unsigned int k = 0; k + 1 < n; ++k) {
                const int cost = std::abs(p - b[std::min(k, m - 1)]);
                step[k] = (static_cast<Key>(cost) << COST_SHIFT) + noteKey(k, p);
            }
            for (; split < m && b[split] <= p; ++split)
                belowSum += b[split];
            const int topCost = static_cast<int>(split - first) * p - belowSum
                + (targetSum - belowSum) - static_cast<int>(m - split) * p;
            step[n - 1] = (static_cast<Key>(topCost) << COST_SHIFT) + noteKey(n - 1, p);

            const auto restOf = [&](const Run& run) {
                return lowestOnly ? 0u : all & ~(((1u << run.count) - 1) << run.first);
            };
            if (runsHere == 1) {
                const Run& run = runs[classRuns[pc][0]];
                gain(best, best, run, restOf(run), step);
                continue;
            }
            // Octave doubles: each lands here from the keys as they were before this pitch, so
            // that no two of them share it.
            const Keys before = best;
            for (unsigned int r = 0; r < runsHere; ++r) {
                const Run& run = runs[classRuns[pc][r]];
                gain(best, before, run, restOf(run), step);
            }
        }
    }
    if (best[all] >= NONE)
        return voiced;

    Notes led;
    led.size = n;
    for (unsigned int k = 0; k < n; ++k)
        led.values[k] = static_cast<int>((best[all] >> noteShift(k)) & 0x7f);
    return led;
}

std::vector<int> VoiceLeader::exhaustive(std::span<const int> previous, std::span<const int> chord)
{
    std::vector<int> voiced(chord.begin(), chord.end());
    std::sort(voiced.begin(), voiced.end());
    const std::size_t n = voiced.size();
    if (previous.empty() || n == 0 || n > MAX_LED)
        return voiced;
    std::vector<int> b(previous.begin(), previous.end());
    std::sort(b.begin(), b.end());
    const Window window = windowOf(voiced.front());

    // Every octave of every note in the MIDI range; one below window.lo would be a lowest note
    // out of the window, so those are not tried.
    std::vector<int> placed(n);
    std::vector<int> candidate(n);
    std::vector<int> best;
    int bestCost = std::numeric_limits<int>::max();
    const auto place = [&](const auto& self, std::size_t i) -> void {
        if (i == n) {
            candidate = placed;
            std::sort(candidate.begin(), candidate.end());
            if (candidate.front() > window.hi)
                return;
            const int c = sortedCost(candidate.data(), static_cast<unsigned int>(n), b.data(),
                static_cast<unsigned int>(b.size()));
            if (c < bestCost || (c == bestCost && candidate < best)) {
                bestCost = c;
                best = candidate;
            }
            return;
        }
        for (int p = window.lo + (pitchClass(voiced[i]) - pitchClass(window.lo) + 12) % 12;
             p <= HIGHEST; p += 12) {
            bool distinct = true;
            for (std::size_t j = 0; j < i; ++j)
                distinct = distinct && (placed[j] != p || voiced[j] == voiced[i]);
            if (!distinct)
                continue;
            placed[i] = p;
            self(self, i + 1);
        }
    };
    if (window.lo <= window.hi)
        place(place, 0);
    return best.empty() ? voiced : best;
}

int VoiceLeader::cost(std::span<const int> a, std::span<const int> b) noexcept
{
    std::array<int, MAX_NOTES> sortedA;
    std::array<int, MAX_NOTES> sortedB;
    const unsigned int n = sortInto(sortedA, a);
    const unsigned int m = sortInto(sortedB, b);
    return sortedCost(sortedA.data(), n, sortedB.data(), m);
}
