#pragma once

#include "music/Voicing.h"
#include "music/scale/ScaleModeName.h"

#include <optional>
#include <string>
#include <vector>

// A chord as 1-based scale degrees (kept ascending), the octave of degree 1, a label, a voicing
// and, for a chord borrowed from another mode, that mode. A value type: every holder has its own
// copy.
class Chord {
public:
    Chord();
    Chord(const Chord& other);
    Chord& operator=(const Chord& other);

    void copy(const Chord& other);
    void clear();

    void addScaleValue(unsigned int i);
    const std::vector<int>& scaleValues() const { return _scaleValues; }

    void octave(int i);
    int octave() const { return _octave; }

    std::string& label() { return _label; }
    const std::string& label() const { return _label; }

    // Moves notes by octaves only: the degrees, root(), compare() and labels never depend on it.
    void voicing(Voicing v);
    Voicing voicing() const { return _voicing; }

    // The mode whose degrees the chord names whatever the current mode is (a borrowed chord);
    // none: the current mode's. The degrees, root(), compare() and labels never depend on it.
    void mode(std::optional<ScaleModeName> m) { _mode = m; }
    std::optional<ScaleModeName> mode() const { return _mode; }

    bool empty() const { return _scaleValues.empty(); }
    // The lowest degree folded into 1..7. Requires a degree.
    int root() const;
    // Shared degree classes (degree modulo 7), counted over all pairs of degrees.
    int compare(const Chord& other) const;

private:
    std::vector<int> _scaleValues;
    int _octave;
    std::string _label;
    Voicing _voicing;
    std::optional<ScaleModeName> _mode;
};
