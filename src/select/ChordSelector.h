#pragma once

#include "gfx/object/GfxBoxObject.h"
#include "gfx/object/GfxFtStringObject.h"
#include "gfx/object/GfxSlidingObject.h"
#include "music/ChordShapes.h"
#include "select/ChordColumn.h"

#include <memory>
#include <string>
#include <vector>

class Chord;
class MidiEngine;
class NoteSources;

extern const std::string octaveString;

// The chord library in the scene: seven columns of chord shapes on the degrees of the scale, of
// which the current one is shown, a row of markers telling which, and the octave in which chords
// are auditioned and assigned. Hidden, it slides out to the right and then stops being drawn.
// [GUI] only.
class ChordSelector : public GfxSlidingObject {
public:
    // Auditions join the account of sounding notes that the pads use (the remapper's); engine
    // and sources must outlive the selector.
    ChordSelector(MidiEngine& engine, NoteSources& sources);
    ~ChordSelector() override;

    void initialize();
    // A column of the shape's chords, labelled for the mode of the moment.
    void addChordColumn(const ChordShapes::Shape& shape);
    // The labels again, for the key and mode of the moment: the Triad and Seventh columns name
    // each chord's quality as it sounds now.
    void relabel();

    // The new column selects the row the old one had; a sounding audition ends.
    void selectColumn(unsigned int i);
    void prevColumn();
    void nextColumn();

    // Within 1..7; requests beyond are ignored.
    void incOctave();
    void decOctave();
    void updateColumns();
    unsigned int octave() const { return _octave; }

    ChordColumn* currentColumn();
    Chord* currentChord();
    unsigned int columnIndex() const { return _columnIndex; }
    ChordColumn* getColumn(unsigned int i);
    unsigned int columnCount() const { return static_cast<unsigned int>(_columns.size()); }

    void play();
    void stop();
    void prev();
    void next();
    // The current item's voicing, the current column's own (each item keeps its own).
    void nextVoicing();
    void prevVoicing();

    const GfxFtStringObject& octaveText() const { return _octaveText; }
    const GfxBoxObject& marker(unsigned int i) const { return *_columnMarkers.at(i); }

protected:
    // Draws the parts, then moves the slide one frame on.
    void drawComponent() override;

private:
    void relabel(std::size_t column);

    MidiEngine& _midiEngine;
    NoteSources& _noteSources;
    unsigned int _columnIndex;
    std::vector<std::unique_ptr<ChordColumn>> _columns;
    unsigned int _octave;
    GfxFtStringObject _octaveText;
    std::vector<std::unique_ptr<GfxBoxObject>> _columnMarkers;
    // The shape of each column, from the library.
    std::vector<const ChordShapes::Shape*> _shapes;
};
