#pragma once

class ChordSuggestor;
class MidiRemapper;

// The chord that play-suggested plays: the pad that the current suggestion mode ranks first after
// the latest pad hit, held or not (the pad that would glow strongest if it were held), ties to
// the lowest pad. Chosen on the GUI thread from what it drained, and published to the control
// stage with the number of the hit it follows, so that a control pressed after that hit plays
// it in its own cycle. [GUI].
class SuggestedChord {
public:
    explicit SuggestedChord(MidiRemapper& remapper);

    void suggestor(ChordSuggestor* suggestor) { _suggestor = suggestor; }
    // The pad after the latest hit drained; -1 for none (nothing hit yet, or no pad glows).
    int choose();
    // Chooses again and hands the MIDI side the choice when it changed (each frame, and when
    // the MIDI side asks).
    void publish();

private:
    MidiRemapper& _remapper;
    ChordSuggestor* _suggestor;
    // What was handed over last: the hit's number and the pad.
    unsigned long long _hit;
    int _pad;
};
