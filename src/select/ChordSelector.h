#pragma once

#include "gfx/object/GfxBoxObject.h"
#include "gfx/object/GfxFtStringObject.h"
#include "gfx/object/GfxSlidingObject.h"
#include "key/KeyStateListener.h"
#include "music/ChordShapes.h"
#include "select/ChordColumn.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class Chord;
class MidiEngine;
class NoteSources;

extern const std::string octaveString;

// The chord library in the scene: seven columns of chord shapes on the degrees of the scale, of
// which the current one is shown, a row of markers telling which, and the octave in which chords
// are auditioned and assigned. Its chords are the current mode's, or another mode's on the same
// key (borrowed; a heading above the columns says "from Dorian"). Hidden, it slides out to the
// right and then stops being drawn. [GUI] only.
class ChordSelector : public GfxSlidingObject, public KeyStateListener {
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

    // The mode the columns take their chords from: none, the default, for the current mode, else
    // one of the others. The next and previous (O, Shift+O) step from the current mode through
    // every other in cycling order, wrapping, and back to none. Auditions use the source mode's
    // chords; a sounding one sounds its chord in the new mode.
    void sourceMode(std::optional<ScaleModeName> mode);
    std::optional<ScaleModeName> sourceMode() const { return _sourceMode; }
    void nextSourceMode();
    void prevSourceMode();
    // The source mode while it is another than the current one: the mode borrowed from.
    std::optional<ScaleModeName> borrowedMode() const;
    // The mode whose chords the columns hold now (the source, else the current mode), which their
    // labels name.
    ScaleModeName shownMode() const;
    // Row i of the current column as a pad takes it (Control+Return, Insert). Borrowed, it keeps
    // its mode and has the mode after the selector's label: "VII (Minor)". Else it follows the
    // current mode, as any pad's chord does.
    Chord padChord(unsigned int row) const;

    void play();
    void stop();
    // The channel (0 to 15) that auditions sound on, from the next one on: the output channel.
    void outputChannel(unsigned int channel);
    void prev();
    void next();
    // The current item's voicing, the current column's own (each item keeps its own).
    void nextVoicing();
    void prevVoicing();

    const GfxFtStringObject& octaveText() const { return _octaveText; }
    // "from Dorian" while borrowing, else empty.
    const GfxFtStringObject& heading() const { return _heading; }
    const GfxBoxObject& marker(unsigned int i) const { return *_columnMarkers.at(i); }

    // The heading follows the current mode: a source mode that became the current one borrows
    // nothing.
    void handleKeyStateChanged() override;

protected:
    // Draws the parts, then moves the slide one frame on.
    void drawComponent() override;

private:
    void stepSourceMode(bool forward);
    void showHeading();
    void relabel(std::size_t column);

    MidiEngine& _midiEngine;
    NoteSources& _noteSources;
    unsigned int _columnIndex;
    std::vector<std::unique_ptr<ChordColumn>> _columns;
    unsigned int _octave;
    GfxFtStringObject _octaveText;
    std::vector<std::unique_ptr<GfxBoxObject>> _columnMarkers;
    std::optional<ScaleModeName> _sourceMode;
    GfxFtStringObject _heading;
    // The shape of each column, from the library.
    std::vector<const ChordShapes::Shape*> _shapes;
};
