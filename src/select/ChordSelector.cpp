/*
 * Holds one column of chords for each shape in the chord library and shows one of them at a time.
 * Columns, markers and shapes sit in parallel vectors, so one index picks the matching entry in
 * each. Playing, stepping through rows and changing voicings go to the current column alone, while
 * octave, output channel and source mode go to every column, so that a switch of column changes
 * none of them. The source mode also decides the heading, the chord labels and what a pad receives
 * from padChord().
 */
#include "select/ChordSelector.h"

#include "key/KeyState.h"
#include "music/Chord.h"
#include "music/ChordShapes.h"
#include "music/scale/ModeFactory.h"
#include "pad/midi/PadData.h"
#include "select/ChordItem.h"

#include <cassert>

const std::string octaveString = "Octave: ";

ChordSelector::ChordSelector(MidiEngine& engine, NoteSources& sources)
    : GfxSlidingObject(50.0f)
    , _midiEngine(engine)
    , _noteSources(sources)
    , _columnIndex(0)
    , _octave(4)
    , _octaveText("fonts/FreeSans.ttf")
    , _heading("fonts/FreeSans.ttf")
{
    initialize();
}

ChordSelector::~ChordSelector() = default;

void ChordSelector::initialize()
{
    _octaveText.setFontSize(5);
    // One character is enough for the digit because the octave stays within 1 to 7: octave 4 gives
    // '0' + 4, the character '4'.
    std::string text = octaveString + static_cast<char>('0' + _octave);
    _octaveText.setText(text);
    _octaveText.translate(static_cast<float>(-(ChordItem::ITEM_WIDTH / 2)), -60.0f, 0.0f);
    // Above the column's title.
    _heading.setFontSize(4);
    _heading.emission(1.0f);
    _heading.translate(static_cast<float>(-(ChordItem::ITEM_WIDTH / 2)), 61.0f, 0.0f);

    for (const ChordShapes::Shape& shape : ChordShapes::library())
        addChordColumn(shape);
    // Needs at least five columns, so it comes after the loop. The index is still 0 here, so
    // column 0 plays the part of the old column and hands over its selected row.
    selectColumn(4);
}

// The order matters: relabel() looks up both the column and its shape by index, and it reads the
// column's chords, so the chords are set and both vectors are filled before it is called.
void ChordSelector::addChordColumn(const ChordShapes::Shape& shape)
{
    auto column = std::make_unique<ChordColumn>(_midiEngine, _noteSources);
    column->setTitle(shape.title);
    column->visible(false);
    Chord base;
    for (int value : shape.base)
        base.addScaleValue(static_cast<unsigned int>(value));
    column->setChords(base);
    column->setOctave(_octave);
    _columns.push_back(std::move(column));
    // Only the address is kept, so the shape must outlive the selector.
    _shapes.push_back(&shape);
    relabel(_columns.size() - 1);

    const float k = static_cast<float>(_columns.size() - 1);
    auto marker = std::make_unique<GfxBoxObject>(2.0f, 1.0f, 1.0f);
    // Markers stand 3 apart, starting at the left edge of the items: the one for column 4 lies at
    // -10 + 3 * 4 = 2.
    marker->translate(static_cast<float>(ChordItem::ITEM_WIDTH) * -0.5f + 3.0f * k, 52.0f, 0.0f);
    QColor idle = ChordItem::IDLE_COLOR;
    marker->color(idle);
    _columnMarkers.push_back(std::move(marker));
}

// Also works when i is the current column, since everything is first switched off and then on
// again: the column ends visible and its marker white. The row is read before anything changes.
void ChordSelector::selectColumn(unsigned int i)
{
    assert(i < _columns.size());
    ChordColumn& old = *_columns[_columnIndex];
    const unsigned int row = old.selectedIndex();
    old.visible(false);
    old.stop();
    QColor idle = ChordItem::IDLE_COLOR;
    _columnMarkers[_columnIndex]->color(idle);

    _columnIndex = i;
    ChordColumn& current = *_columns[_columnIndex];
    current.selectChord(row);
    current.visible(true);
    QColor white = ChordItem::SELECT_COLOR;
    _columnMarkers[_columnIndex]->color(white);
}

void ChordSelector::prevColumn()
{
    // Zero is handled apart because the index is unsigned and 0 - 1 would become a huge number.
    // With seven columns, 0 goes to 6.
    selectColumn(_columnIndex == 0 ? columnCount() - 1 : _columnIndex - 1);
}

void ChordSelector::nextColumn()
{
    selectColumn(_columnIndex + 1 == columnCount() ? 0 : _columnIndex + 1);
}

void ChordSelector::incOctave()
{
    // The last step allowed is from 6 to 7; at 7 nothing is touched.
    if (_octave > 6)
        return;
    ++_octave;
    updateColumns();
}

void ChordSelector::decOctave()
{
    if (_octave < 2)
        return;
    --_octave;
    updateColumns();
}

void ChordSelector::updateColumns()
{
    std::string text = octaveString + static_cast<char>('0' + _octave);
    _octaveText.setText(text);
    for (auto& column : _columns)
        column->setOctave(_octave);
}

void ChordSelector::relabel()
{
    for (std::size_t i = 0; i < _columns.size(); ++i)
        relabel(i);
}

// Builds each row's label from the column's shape and the notes the chord has now, and stores it
// only where it differs from the one already there.
void ChordSelector::relabel(std::size_t i)
{
    ChordColumn& column = *_columns[i];
    for (unsigned int r = 0; r < ChordColumn::ROWS; ++r) {
        std::string label = ChordShapes::label(*_shapes[i], r, PadData::notesOf(column.chord(r)));
        if (label != column.chord(r).label())
            column.setChordLabel(r, label);
    }
}

ChordColumn* ChordSelector::currentColumn()
{
    return _columns.empty() ? nullptr : _columns[_columnIndex].get();
}

// The pointer leads to the column's own chord, not to a copy, so a change made through it changes
// the column. Null when there are no columns.
Chord* ChordSelector::currentChord()
{
    ChordColumn* column = currentColumn();
    return column ? &column->chord(column->selectedIndex()) : nullptr;
}

ChordColumn* ChordSelector::getColumn(unsigned int i)
{
    assert(i < _columns.size());
    return _columns[i].get();
}

void ChordSelector::sourceMode(std::optional<ScaleModeName> mode)
{
    _sourceMode = mode;
    // The columns take the mode before the relabelling, which reads their chords; the other way
    // round, the labels would describe the previous mode.
    for (auto& column : _columns)
        column->setMode(mode);
    // The labels name the chords' qualities in the mode they now come from.
    relabel();
    showHeading();
}

void ChordSelector::nextSourceMode()
{
    stepSourceMode(true);
}

void ChordSelector::prevSourceMode()
{
    stepSourceMode(false);
}

// Starts from the source mode, or from the current mode when there is none. Landing on the current
// mode is stored as none: with modes A, B and C in cycling order and A current, going forward
// gives B, C, then none.
void ChordSelector::stepSourceMode(bool forward)
{
    const ScaleModeName current = KeyState::INSTANCE()->mode()->name();
    const ScaleModeName from = _sourceMode.value_or(current);
    const ScaleModeName to = forward ? ModeFactory::nextMode(from) : ModeFactory::prevMode(from);
    sourceMode(to == current ? std::nullopt : std::optional<ScaleModeName>(to));
}

// The current mode can change to the stored source mode later on. The source mode then stays
// stored but no longer counts as borrowed, so the comparison is made on each call.
std::optional<ScaleModeName> ChordSelector::borrowedMode() const
{
    if (_sourceMode && *_sourceMode != KeyState::INSTANCE()->mode()->name())
        return _sourceMode;
    return std::nullopt;
}

ScaleModeName ChordSelector::shownMode() const
{
    return _sourceMode.value_or(KeyState::INSTANCE()->mode()->name());
}

Chord ChordSelector::padChord(unsigned int row) const
{
    // A copy, so the mode and the longer label set below do not reach the column, and repeated
    // calls do not pile up suffixes.
    Chord chord = _columns[_columnIndex]->chord(row);
    if (const std::optional<ScaleModeName> borrowed = borrowedMode()) {
        chord.mode(borrowed);
        chord.label() += " (" + ModeFactory::INSTANCE()->getScaleMode(*borrowed)->label() + ")";
    } else {
        // Clears whatever mode the column's chord carries, so that the pad's chord is not tied to
        // one.
        chord.mode(std::nullopt);
    }
    return chord;
}

void ChordSelector::showHeading()
{
    const std::optional<ScaleModeName> borrowed = borrowedMode();
    std::string text
        = borrowed ? "from " + ModeFactory::INSTANCE()->getScaleMode(*borrowed)->label() : "";
    _heading.setText(text);
}

void ChordSelector::outputChannel(unsigned int channel)
{
    for (auto& column : _columns)
        column->outputChannel(channel);
}

void ChordSelector::play()
{
    if (ChordColumn* column = currentColumn())
        column->play();
}

void ChordSelector::stop()
{
    if (ChordColumn* column = currentColumn())
        column->stop();
}

void ChordSelector::prev()
{
    if (ChordColumn* column = currentColumn())
        column->prev();
}

void ChordSelector::next()
{
    if (ChordColumn* column = currentColumn())
        column->next();
}

void ChordSelector::nextVoicing()
{
    if (ChordColumn* column = currentColumn())
        column->nextVoicing();
}

void ChordSelector::prevVoicing()
{
    if (ChordColumn* column = currentColumn())
        column->prevVoicing();
}

void ChordSelector::handleKeyStateChanged()
{
    showHeading();
}

void ChordSelector::drawComponent()
{
    _heading.drawObject();
    _octaveText.drawObject();
    for (auto& marker : _columnMarkers)
        marker->drawObject();
    // The hidden columns are called too; which one appears rests on the visible() calls in
    // selectColumn().
    for (auto& column : _columns)
        column->drawObject();

    stepSlide();
}
