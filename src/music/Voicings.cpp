#include "music/Voicings.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>

namespace {

struct Row {
    Voicing voicing;
    std::string_view fileValue;
    std::string_view name;
    // How many times an inversion raises the lowest note; 0 for the others.
    unsigned int inversion;
};

// In stepping order, each at the index of its enumerator.
constexpr std::array<Row, Voicings::COUNT> ROWS { {
    { Voicing::ROOT, "", "", 0 },
    { Voicing::INV1, "inv1", "1st inv", 1 },
    { Voicing::INV2, "inv2", "2nd inv", 2 },
    { Voicing::INV3, "inv3", "3rd inv", 3 },
    { Voicing::DROP2, "drop2", "drop 2", 0 },
    { Voicing::OPEN, "open", "open", 0 },
} };

const Row& row(Voicing voicing)
{
    const auto index = static_cast<std::size_t>(voicing);
    assert(index < Voicings::COUNT);
    return ROWS[index];
}

// Chords whose notes repeat a pitch: equal notes (degrees 3 and 3) are one voice and move
// together, so a voicing never splits a unison. A voice moved onto a pitch another voice holds (an
// octave double, degrees 1 and 8) goes on by octaves until it lands on a free one, so a voicing
// never folds two different notes into one. Such a chord has fewer shapes than notes: inverting
// C C' gives C' C'', the same shape, which available() then skips.
struct Voice {
    int pitch;
    unsigned int count;
};

std::vector<int> sorted(std::span<const int> notes)
{
    std::vector<int> result(notes.begin(), notes.end());
    std::sort(result.begin(), result.end());
    return result;
}

// Ascending, one entry a distinct pitch.
std::vector<Voice> voicesOf(std::span<const int> notes)
{
    std::vector<Voice> voices;
    for (int note : sorted(notes)) {
        if (!voices.empty() && voices.back().pitch == note)
            ++voices.back().count;
        else
            voices.push_back({ note, 1 });
    }
    return voices;
}

void move(std::vector<Voice>& voices, std::size_t i, int step)
{
    int pitch = voices[i].pitch + step;
    while (std::any_of(
        voices.begin(), voices.end(), [pitch](const Voice& v) { return v.pitch == pitch; }))
        pitch += step;
    voices[i].pitch = pitch;
}

void sortVoices(std::vector<Voice>& voices)
{
    std::sort(voices.begin(), voices.end(),
        [](const Voice& a, const Voice& b) { return a.pitch < b.pitch; });
}

// Equal, or every note moved by the same whole number of octaves. Both ascending.
bool sameShape(const std::vector<int>& a, const std::vector<int>& b)
{
    if (a.size() != b.size())
        return false;
    if (a.empty())
        return true;
    const int shift = a.front() - b.front();
    if (shift % 12 != 0)
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] - b[i] != shift)
            return false;
    }
    return true;
}

Voicing step(Voicing voicing, std::span<const int> notes, std::size_t by)
{
    std::size_t i = static_cast<std::size_t>(voicing);
    // Ends: root position is always available.
    do
        i = (i + by) % Voicings::COUNT;
    while (!Voicings::available(ROWS[i].voicing, notes));
    return ROWS[i].voicing;
}

} // namespace

std::string_view Voicings::fileValue(Voicing voicing)
{
    return row(voicing).fileValue;
}

std::optional<Voicing> Voicings::parse(std::string_view value)
{
    for (const Row& r : ROWS) {
        if (!r.fileValue.empty() && r.fileValue == value)
            return r.voicing;
    }
    return std::nullopt;
}

std::string_view Voicings::name(Voicing voicing)
{
    return row(voicing).name;
}

std::vector<int> Voicings::apply(Voicing voicing, std::span<const int> notes)
{
    // Unchanged, so that chords without a voicing sound and save exactly as before.
    if (voicing == Voicing::ROOT)
        return { notes.begin(), notes.end() };

    std::vector<Voice> voices = voicesOf(notes);
    const std::size_t n = voices.size();
    switch (voicing) {
    case Voicing::INV1:
    case Voicing::INV2:
    case Voicing::INV3:
        for (unsigned int i = 0; i < row(voicing).inversion && n > 0; ++i) {
            move(voices, 0, 12);
            sortVoices(voices);
        }
        break;
    case Voicing::DROP2:
        if (n >= 2)
            move(voices, n - 2, -12);
        break;
    case Voicing::OPEN:
        // The fourth first: a second note raised onto it (C E G E') then finds its pitch free.
        if (n >= 4)
            move(voices, 3, 12);
        if (n >= 2)
            move(voices, 1, 12);
        break;
    case Voicing::ROOT:
        break;
    }
    sortVoices(voices);

    std::vector<int> result;
    result.reserve(notes.size());
    for (const Voice& v : voices)
        result.insert(result.end(), v.count, v.pitch);
    return result;
}

bool Voicings::available(Voicing voicing, std::span<const int> notes)
{
    if (voicing == Voicing::ROOT)
        return true;
    // An inversion past the chord's voices only repeats an earlier one an octave up (the third of
    // a two-note chord is its first).
    if (row(voicing).inversion >= voicesOf(notes).size() && row(voicing).inversion > 0)
        return false;
    return !sameShape(apply(voicing, notes), sorted(notes));
}

Voicing Voicings::next(Voicing voicing, std::span<const int> notes)
{
    return step(voicing, notes, 1);
}

Voicing Voicings::prev(Voicing voicing, std::span<const int> notes)
{
    return step(voicing, notes, COUNT - 1);
}
