#pragma once

#include "music/Chord.h"
#include "pad/midi/PadEventListener.h"
#include "stat/SuggestionChooser.h"

#include <array>
#include <vector>

class ChordSelector;
class MidiRemapper;
class PadControllerObject;
class PadStatistics;

// Shows what could come next: while a pad is held, every other pad and every selector item whose
// chord matches a triad suggested for the held chord glows green, at the strength the chooser
// gives in the mode (the tonal table at full strength, the statistics by how often each root
// followed, the learned model by its probability of each root). A chord matching several
// triads glows at its strongest match. Its release switches the same glows off. [GUI]: pad events
// come from the remapper's drain; the pads it compares are the GUI's, the held chord's root the one
// the MIDI side played. Allocates nothing per event.
class ChordSuggestor : public PadEventListener {
public:
    ChordSuggestor(MidiRemapper& remapper, PadControllerObject& pads, ChordSelector& selector,
        PadStatistics& statistics);

    SuggestMode mode() const { return _chooser.mode(); }
    void mode(SuggestMode mode) { _chooser.mode(mode); }
    SuggestionChooser& chooser() { return _chooser; }
    // The strength of each 1-based degree d at d - 1 after a chord on the 0-based root, in the
    // current mode: what the glows are made of.
    void strengths(unsigned int root, std::array<float, 7>& out)
    {
        _chooser.strengths(root, mode(), out);
    }

    void handlePadEvent(PadEvent& event) override;

    // The pad that would glow strongest if pad latest, played with the 0-based root, were held:
    // ties to the lowest pad; -1 when no other pad would glow.
    int strongestPad(unsigned int latest, unsigned int root);

    // A chord's degrees counted by class (degree modulo 7), and how many there are.
    struct DegreeClasses {
        std::array<unsigned int, 7> count {};
        unsigned int size = 0;
        static DegreeClasses of(const Chord& chord);
    };

private:
    // What a pad's hit lit up from, so that its release switches off the same glows even when the
    // mode or the pad's chord changed while it was held.
    struct Lit {
        bool on = false;
        unsigned int root = 0;
        SuggestMode mode = SuggestMode::TONAL;
    };

    // The root whose suggestions the event lights or clears, and the mode whose triads are to be
    // handled. False: nothing to do.
    bool source(PadEvent& event, unsigned int& root, SuggestMode& mode);
    void light(PadEvent& event, unsigned int root, SuggestMode mode);
    // Every pad's and item's strongest match over the suggestions into _padGlow / _itemGlow
    // (negative: no match).
    void match(const SuggestionChooser::Suggestions& suggestions, unsigned int n);
    void matchPads(const SuggestionChooser::Suggestions& suggestions, unsigned int n);
    void lightPads(PadEvent& event);
    void lightChordItems(PadEvent& event);
    // Every pad's chord by class, taken once per event before the triads are matched.
    void takePadClasses();
    // The triad on a 1-based degree (1..7), built once: making a chord allocates.
    Chord& triad(unsigned int degree);

    MidiRemapper& _remapper;
    PadControllerObject& _padControllerObject;
    ChordSelector& _selector;
    PadStatistics& _statistics;
    SuggestionChooser _chooser;
    std::array<Lit, 16> _lit;
    std::array<Chord, 7> _triads;
    std::array<DegreeClasses, 16> _padClasses;
    std::array<float, 16> _padGlow;
    // Per item of every column, column by column; sized at construction.
    std::vector<float> _itemGlow;
    std::vector<DegreeClasses> _itemClasses;
};
