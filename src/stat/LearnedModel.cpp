#include "stat/LearnedModel.h"

#include "stat/map/TonalMap.h"

#include <cassert>
#include <cmath>

namespace {

// Tuned on the Billboard progressions (bench/data), and alike on either half of them: a degree
// the tonal table does not list starts at FLOOR of a listed one; the whole history's counts
// are mixed into that as if the table had been seen HABIT times; the weight of a recent change
// halves every HALF_LIFE changes played since, and each recent context's counts are mixed with
// the shorter context's answer as if it had been seen RECENT times.
constexpr float FLOOR = 0.1f;
constexpr float HABIT = 5.0f;
constexpr double HALF_LIFE = 15.0;
constexpr float RECENT = 2.0f;
// Reads that overlapped a change are tried again this often, then taken as they are: a glow a
// hit off is harmless, and the GUI must not spin on a busy MIDI side. What is saved is worth
// more tries (a change takes nanoseconds, and hits come a few thousand a second at most).
constexpr int READ_TRIES = 8;
constexpr int SAVE_TRIES = 1000;

struct Prior {
    std::array<std::array<float, 7>, 7> p {};
    Prior()
    {
        TonalMap tonal;
        for (unsigned int from = 0; from < 7; ++from) {
            std::array<float, 7>& row = p[from];
            row.fill(FLOOR);
            for (unsigned int degree : tonal.getSuggestion(from))
                row[degree - 1] = 1.0f;
            row[from] = 0.0f;
            float sum = 0.0f;
            for (float v : row)
                sum += v;
            for (float& v : row)
                v /= sum;
        }
    }
};

const Prior& prior()
{
    static const Prior PRIOR;
    return PRIOR;
}

} // namespace

LearnedModel::LearnedModel()
    : _version(0)
    , _length(0)
    , _view {}
    , _viewPairs {}
{
    for (std::atomic<std::uint8_t>& entry : _ring)
        entry.store(BREAK, std::memory_order_relaxed);
    for (std::atomic<std::uint32_t>& count : _pairs)
        count.store(0, std::memory_order_relaxed);
    prior();
}

template <typename Change> void LearnedModel::change(Change&& stores)
{
    const std::uint32_t version = _version.load(std::memory_order_relaxed);
    _version.store(version + 1, std::memory_order_relaxed);
    stores();
    _version.store(version + 2, std::memory_order_release);
}

void LearnedModel::append(std::uint8_t root)
{
    const std::uint64_t length = _length.load(std::memory_order_relaxed);
    _ring[length % HISTORY].store(root, std::memory_order_release);
    _length.store(length + 1, std::memory_order_release);
}

void LearnedModel::observe(unsigned int root)
{
    assert(root < 7);
    const std::uint64_t length = _length.load(std::memory_order_relaxed);
    const std::uint8_t last
        = length == 0 ? BREAK : _ring[(length - 1) % HISTORY].load(std::memory_order_relaxed);
    if (last == root)
        return;
    const std::uint8_t before
        = length < 2 ? BREAK : _ring[(length - 2) % HISTORY].load(std::memory_order_relaxed);
    change([&] {
        if (last != BREAK && before != BREAK) {
            std::atomic<std::uint32_t>& cell = _pairs[49u * before + 7u * last + root];
            cell.store(cell.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        }
        append(static_cast<std::uint8_t>(root));
    });
}

void LearnedModel::breakChain()
{
    const std::uint64_t length = _length.load(std::memory_order_relaxed);
    if (length == 0 || _ring[(length - 1) % HISTORY].load(std::memory_order_relaxed) == BREAK)
        return;
    change([this] { append(BREAK); });
}

void LearnedModel::clear()
{
    change([this] {
        for (std::atomic<std::uint32_t>& count : _pairs)
            count.store(0, std::memory_order_release);
        _length.store(0, std::memory_order_release);
    });
}

unsigned int LearnedModel::copy(int tries, std::uint8_t* history, std::uint32_t* pairs) const
{
    unsigned int n = 0;
    for (int attempt = 0; attempt < tries; ++attempt) {
        const std::uint32_t before = _version.load(std::memory_order_acquire);
        const std::uint64_t length = _length.load(std::memory_order_acquire);
        n = static_cast<unsigned int>(length < HISTORY ? length : HISTORY);
        for (unsigned int i = 0; i < n; ++i)
            history[i] = _ring[(length - n + i) % HISTORY].load(std::memory_order_acquire);
        for (std::size_t k = 0; k < _pairs.size(); ++k)
            pairs[k] = _pairs[k].load(std::memory_order_acquire);
        if ((before & 1u) == 0 && _version.load(std::memory_order_relaxed) == before)
            break;
    }
    return n;
}

void LearnedModel::strengths(
    unsigned int root, const std::array<std::uint32_t, 49>& transitions, std::array<float, 7>& out)
{
    assert(root < 7);
    const unsigned int n = copy(READ_TRIES, _view.data(), _viewPairs.data());
    // The context, oldest first: the roots played up to root when it is the last one played.
    std::array<std::uint8_t, ORDER> context {};
    unsigned int length = 0;
    if (n > 0 && _view[n - 1] == root) {
        unsigned int i = n;
        while (i > 0 && length < ORDER && _view[i - 1] != BREAK) {
            --i;
            ++length;
        }
        for (unsigned int k = 0; k < length; ++k)
            context[k] = _view[i + k];
    } else {
        context[0] = static_cast<std::uint8_t>(root);
        length = 1;
    }

    // recent[k][j]: the weighted times the last k + 1 roots of the context were followed by j.
    std::array<std::array<float, 7>, ORDER> recent {};
    const float decay = static_cast<float>(std::pow(0.5, 1.0 / HALF_LIFE));
    float weight = 1.0f;
    for (unsigned int end = n - 1; n >= 2 && end-- > 0;) {
        weight *= decay;
        const std::uint8_t next = _view[end + 1];
        if (next == BREAK)
            continue;
        unsigned int match = 0;
        while (match < length && match <= end && _view[end - match] == context[length - 1 - match])
            ++match;
        for (unsigned int k = 0; k < match; ++k)
            recent[k][next] += weight;
    }

    // From the table, through the player's habits after the last root and the last two, to
    // what followed ever longer runs like the one just played, lately.
    std::array<float, 7> p = prior().p[root];
    const auto mix = [&p, root](std::array<float, 7> counts, float weight) {
        counts[root] = 0.0f;
        float total = 0.0f;
        for (float c : counts)
            total += c;
        for (unsigned int j = 0; j < 7; ++j)
            p[j] = (counts[j] + weight * p[j]) / (total + weight);
    };
    std::array<float, 7> habit {};
    for (unsigned int j = 0; j < 7; ++j)
        habit[j] = static_cast<float>(transitions[7 * j + root]);
    mix(habit, HABIT);
    if (length >= 2) {
        const unsigned int first = context[length - 2];
        for (unsigned int j = 0; j < 7; ++j)
            habit[j] = static_cast<float>(_viewPairs[49 * first + 7 * root + j]);
        mix(habit, HABIT);
    }
    for (unsigned int k = 0; k < length; ++k)
        mix(recent[k], RECENT);
    out = p;
}

LearnedModel::State LearnedModel::state() const
{
    State state;
    state.history.resize(HISTORY);
    state.history.resize(copy(SAVE_TRIES, state.history.data(), state.pairs.data()));
    return state;
}

bool LearnedModel::valid(const State& state)
{
    if (state.history.size() > HISTORY)
        return false;
    for (std::uint8_t root : state.history)
        if (root > BREAK)
            return false;
    return true;
}

bool LearnedModel::restore(const State& state)
{
    if (!valid(state))
        return false;
    change([&] {
        for (std::size_t k = 0; k < _pairs.size(); ++k)
            _pairs[k].store(state.pairs[k], std::memory_order_release);
        _length.store(0, std::memory_order_release);
        for (std::uint8_t root : state.history)
            append(root);
    });
    return true;
}
