#pragma once

#include "gfx/object/GfxBoxObject.h"
#include "gfx/object/GfxFtStringObject.h"
#include "gfx/object/GfxObject.h"
#include "music/Chord.h"
#include "select/ChordAudition.h"
#include "select/ChordItem.h"

#include <QColor>

#include <optional>
#include <string>
#include <vector>

class MidiEngine;
class NoteSources;

// One column of the chord selector: a title, eight chords built from one shape moved up the
// scale (the last row repeats the first an octave up), each with a voicing of its own, a box per
// chord showing its label and voicing, and a cursor beside the selected one, blue at rest and red
// while the selected chord is auditioned.
// [GUI] only; auditions reach the MIDI side through the note sources (the remapper's ring).
class ChordColumn : public GfxObject {
public:
    static const QColor PLAY_COLOR;
    static const QColor IDLE_COLOR;
    static constexpr unsigned int ROWS = 8;

    // The audition is a source of its own in the account of sounding notes (the pads'); engine and
    // sources must outlive the column.
    ChordColumn(MidiEngine& engine, NoteSources& sources);
    // Turns off an audition still sounding.
    ~ChordColumn() override;

    void initialize();

    void setTitle(const char* title);
    void setTitle(std::string& title);
    const std::string& title() const { return _title.text(); }

    void setChords(Chord& base);
    void setOctave(unsigned int octave);
    // The mode every chord names its degrees in (none: the current mode's). A sounding audition
    // sounds the selected chord in the new mode instead.
    void setMode(std::optional<ScaleModeName> mode);
    // The item shows the label, then the voicing's short name.
    void setChordLabel(unsigned int i, std::string& label);

    // Ends a sounding audition first.
    void selectChord(unsigned int i);
    void prev();
    void next();
    // The selected chord's next or previous voicing, wrapping through root position and skipping
    // those that change nothing for its notes in the key and mode of the moment. A sounding
    // audition sounds the new voicing instead.
    void nextVoicing();
    void prevVoicing();

    // The selected chord in its voicing, in the key and mode of the moment; a sounding audition
    // ends first.
    void play();
    // Turns off exactly what play() sent.
    void stop();
    bool playing() const { return _audition.sounding(); }
    // The channel (0 to 15) the column's auditions sound on, from the next one on.
    void outputChannel(unsigned int channel) { _audition.channel(channel); }

    Chord& chord(unsigned int i);
    const Chord& chord(unsigned int i) const;
    ChordItem& item(unsigned int i);
    unsigned int selectedIndex() const { return _selectedIndex; }
    const GfxBoxObject& cursor() const { return _cursor; }

    // The y of row i's lower edge in the column's frame: row 0 at the top, 13 units apart.
    static float rowY(unsigned int i);

protected:
    void drawComponent() override;

private:
    void cursorColor(QColor color);
    void stepVoicing(bool forward);
    // Item i's text from chord i.
    void showItem(unsigned int i);

    MidiEngine& _midiEngine;
    GfxFtStringObject _title;
    GfxBoxObject _cursor;
    unsigned int _selectedIndex;
    ChordItem _items[ROWS];
    Chord _chords[ROWS];
    std::vector<GfxObject*> _objects;
    ChordAudition _audition;
};
