#pragma once

#include "music/Chord.h"
#include "pad/midi/PadEventListener.h"
#include "stat/SuggestionChooser.h"

#include <array>

class ChordSelector;
class MidiRemapper;
class PadControllerObject;
class PadStatistics;

// Shows what could come next: while a pad is held, every other pad and every selector item whose
// chord matches a triad suggested for the held chord glows green, at the strength the chooser
// gives (the tonal table at full strength, or the statistics by how often each root followed).
// Its release switches the same glows off. [GUI]: pad events come from the remapper's drain; the
// pads it compares are the GUI's, the held chord's root the one the MIDI side played. Allocates
// nothing per event.
class ChordSuggestor : public PadEventListener {
public:
    ChordSuggestor(MidiRemapper& remapper, PadControllerObject& pads, ChordSelector& selector,
        PadStatistics& statistics);

    void useStats(bool on) { _chooser.useStats(on); }
    bool isUsingStats() const { return _chooser.isUsingStats(); }
    SuggestionChooser& chooser() { return _chooser; }

    void handlePadEvent(PadEvent& event) override;
    void suggestStats(PadEvent& event);
    void suggestTonal(PadEvent& event);
    void lightPads(PadEvent& event, Chord& chord, float strength);
    void lightChordItems(PadEvent& event, Chord& chord, float strength);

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
        bool stats = false;
    };

    // The root whose suggestions the event lights or clears; stats comes in as the mode of the
    // call and goes out true when the statistical triads are to be handled. False: nothing to do.
    bool source(PadEvent& event, unsigned int& root, bool& stats);
    void light(PadEvent& event, unsigned int root, bool stats);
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
};
