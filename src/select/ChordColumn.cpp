/*
 * Lays out a title, a cursor and eight chord rows, and draws them through one list of pointers.
 * Changes go to the chords first; a row's text follows when its label or voicing is set, through
 * showItem(). play() and stop() change the audition and the cursor's colour together, so the
 * colour tells whether a chord sounds. A new mode or voicing replays a sounding chord, while
 * selecting a row stops it.
 */
#include "select/ChordColumn.h"

#include "midi/MidiEngine.h"
#include "music/Voicings.h"
#include "pad/midi/PadData.h"

#include <cassert>

const QColor ChordColumn::PLAY_COLOR(192, 0, 0, 255);
const QColor ChordColumn::IDLE_COLOR(0, 0, 192, 255);

namespace {

constexpr int W = ChordItem::ITEM_WIDTH;
constexpr int H = ChordItem::ITEM_HEIGHT;
constexpr unsigned int AUDITION_VELOCITY = 100;

} // namespace

ChordColumn::ChordColumn(MidiEngine& engine, NoteSources& sources)
    : _midiEngine(engine)
    , _title("fonts/FreeSans.ttf")
    , _cursor(1, 1, 1)
    , _selectedIndex(0)
    , _audition(sources)
{
    initialize();
}

ChordColumn::~ChordColumn()
{
    stop();
}

float ChordColumn::rowY(unsigned int i)
{
    // Rows are centred on 3.5, midway between rows 3 and 4. At 13 units a step, row 0 lies 45.5
    // above the middle and row 7 lies 45.5 below, each then lowered by half an item's height.
    return static_cast<float>(-(H / 2))
        - static_cast<float>(H + 3) * (static_cast<float>(i) - 3.5f);
}

void ChordColumn::initialize()
{
    // The list points at the column's own members, so clearing it frees nothing; it keeps a
    // repeated call from listing an object twice.
    _objects.clear();

    _title.setFontSize(5);
    _title.emission(1.0f);
    _title.translate(static_cast<float>(-(W / 2)), rowY(0) + static_cast<float>(H + 3) + 1.0f, 0);
    _objects.push_back(&_title);

    _cursor.width(1);
    _cursor.height(H);
    _cursor.depth(3);
    cursorColor(IDLE_COLOR);
    _cursor.emission(1.0f);
    _cursor.translate(static_cast<float>(W / 2), rowY(0), 0);
    _objects.push_back(&_cursor);

    for (unsigned int i = 0; i < ROWS; ++i) {
        _items[i].translate(static_cast<float>(-(W / 2)), rowY(i), 0);
        _objects.push_back(&_items[i]);
    }
}

void ChordColumn::setTitle(const char* title)
{
    _title.setText(title);
}

void ChordColumn::setTitle(std::string& title)
{
    _title.setText(title);
}

void ChordColumn::setChords(Chord& base)
{
    // Row i moves each scale value up by i, but the last row moves by 0: from 0, 2, 4, row 3 gets
    // 3, 5, 7 and row 7 gets 0, 2, 4 again, which setOctave() sets an octave higher.
    for (unsigned int i = 0; i < ROWS; ++i)
        for (int value : base.scaleValues())
            _chords[i].addScaleValue(static_cast<unsigned int>(value) + (i < ROWS - 1 ? i : 0));
}

void ChordColumn::setOctave(unsigned int octave)
{
    for (unsigned int i = 0; i < ROWS; ++i)
        _chords[i].octave(static_cast<int>(i < ROWS - 1 ? octave : octave + 1));
}

void ChordColumn::setMode(std::optional<ScaleModeName> mode)
{
    for (Chord& chord : _chords)
        chord.mode(mode);
    if (_audition.sounding())
        play();
}

void ChordColumn::setChordLabel(unsigned int i, std::string& label)
{
    assert(i < 8);
    _chords[i].label() = label;
    showItem(i);
}

void ChordColumn::showItem(unsigned int i)
{
    const Chord& chord = _chords[i];
    std::string text = chord.label();
    if (chord.voicing() != Voicing::ROOT)
        text += " " + std::string(Voicings::name(chord.voicing()));
    _items[i].setText(text);
}

void ChordColumn::selectChord(unsigned int i)
{
    assert(i < 8);
    stop();
    // The old row must go idle before the index moves on, as the index is what tells which row was
    // selected.
    _items[_selectedIndex].idle();
    _selectedIndex = i;
    _items[i].select();
    _cursor.translate(static_cast<float>(W / 2), rowY(i), 0);
}

void ChordColumn::prev()
{
    // Tested before subtracting, because the index is unsigned and 0 - 1 would become a huge row
    // number instead of the last row.
    selectChord(_selectedIndex == 0 ? ROWS - 1 : _selectedIndex - 1);
}

void ChordColumn::next()
{
    selectChord(_selectedIndex == ROWS - 1 ? 0 : _selectedIndex + 1);
}

void ChordColumn::nextVoicing()
{
    stepVoicing(true);
}

void ChordColumn::prevVoicing()
{
    stepVoicing(false);
}

void ChordColumn::stepVoicing(bool forward)
{
    Chord& chord = _chords[_selectedIndex];
    const std::vector<int> notes = PadData::notesOf(chord);
    chord.voicing(
        forward ? Voicings::next(chord.voicing(), notes) : Voicings::prev(chord.voicing(), notes));
    showItem(_selectedIndex);
    // The audition's source sounds the new notes in place of the old, which go off first.
    if (_audition.sounding())
        play();
}

void ChordColumn::play()
{
    _audition.play(PadData::voicedNotesOf(_chords[_selectedIndex]), AUDITION_VELOCITY);
    cursorColor(PLAY_COLOR);
}

void ChordColumn::stop()
{
    if (!_audition.sounding())
        return;
    _audition.stop();
    cursorColor(IDLE_COLOR);
}

Chord& ChordColumn::chord(unsigned int i)
{
    assert(i < 8);
    return _chords[i];
}

const Chord& ChordColumn::chord(unsigned int i) const
{
    assert(i < 8);
    return _chords[i];
}

ChordItem& ChordColumn::item(unsigned int i)
{
    assert(i < 8);
    return _items[i];
}

void ChordColumn::cursorColor(QColor color)
{
    _cursor.color(color);
}

void ChordColumn::drawComponent()
{
    // Draws in the order initialize() listed them: title, cursor, then the rows from the top down.
    for (GfxObject* object : _objects)
        object->drawObject();
}
