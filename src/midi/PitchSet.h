#pragma once

#include <cstdint>

// A set of MIDI pitches 0 to 127 in 128 bits: unions, octave shifts and the next pitch above or
// below one take a few instructions, so that a strum or an arpeggio step never scans the range.
// A value type.
class PitchSet {
public:
    void add(unsigned int pitch)
    {
        if (pitch < 64)
            _low |= std::uint64_t { 1 } << pitch;
        else if (pitch < 128)
            _high |= std::uint64_t { 1 } << (pitch - 64);
    }
    bool has(int pitch) const
    {
        if (pitch < 0 || pitch > 127)
            return false;
        return pitch < 64 ? (_low >> pitch) & 1 : (_high >> (pitch - 64)) & 1;
    }
    bool empty() const { return (_low | _high) == 0; }
    PitchSet& operator|=(const PitchSet& other)
    {
        _low |= other._low;
        _high |= other._high;
        return *this;
    }
    // Every pitch moved up by semitones; what passes 127 is dropped.
    PitchSet shifted(unsigned int semitones) const
    {
        PitchSet moved;
        if (semitones == 0)
            return *this;
        if (semitones >= 128)
            return moved;
        if (semitones >= 64) {
            moved._high = _low << (semitones - 64);
            return moved;
        }
        moved._high = (_high << semitones) | (_low >> (64 - semitones));
        moved._low = _low << semitones;
        return moved;
    }
    // The lowest pitch above pitch, or the highest below it; -1 for none.
    int above(int pitch) const
    {
        int from = pitch < 0 ? 0 : pitch + 1;
        if (from >= 128)
            return -1;
        if (from < 64) {
            const std::uint64_t low = _low & (~std::uint64_t { 0 } << from);
            if (low != 0)
                return __builtin_ctzll(low);
            from = 64;
        }
        const std::uint64_t high = _high & (~std::uint64_t { 0 } << (from - 64));
        return high != 0 ? 64 + __builtin_ctzll(high) : -1;
    }
    int below(int pitch) const
    {
        int to = pitch > 128 ? 127 : pitch - 1;
        if (to < 0)
            return -1;
        if (to >= 64) {
            const std::uint64_t high = _high & (~std::uint64_t { 0 } >> (127 - to));
            if (high != 0)
                return 127 - __builtin_clzll(high);
            to = 63;
        }
        const std::uint64_t low = _low & (~std::uint64_t { 0 } >> (63 - to));
        return low != 0 ? 63 - __builtin_clzll(low) : -1;
    }
    int lowest() const { return above(-1); }
    int highest() const { return below(128); }

private:
    std::uint64_t _low = 0;
    std::uint64_t _high = 0;
};
