#include "pad/midi/PadData.h"

#include "key/KeyState.h"
#include "music/Voicings.h"
#include "music/scale/ModeFactory.h"
#include "pad/midi/ClassException.h"

PadData::PadData(unsigned int id)
    : _id(id)
    , _inputNote(0)
{
}

void PadData::inputNote(int note)
{
    if (note < 0)
        throw ClassException("PadData", "inputNote", "invalid value");
    _inputNote = note;
}

void PadData::addOutputNote(int note)
{
    if (note < 0)
        throw ClassException("PadData", "addOutputNote", "invalid value");
    _outputNotes.push_back(note);
}

void PadData::update()
{
    // addOutputNote() appends, so the old notes have to go first.
    _outputNotes.clear();
    for (int note : voicedNotesOf(_chord))
        addOutputNote(note);
}

std::vector<int> PadData::voicedNotesOf(const Chord& chord)
{
    // Root position keeps the degrees' order; every other voicing sorts the notes.
    return Voicings::apply(chord.voicing(), notesOf(chord));
}

std::vector<int> PadData::notesOf(const Chord& chord)
{
    std::vector<int> notes;
    const KeyState* keyState = KeyState::INSTANCE();
    // A borrowed chord keeps its own mode; every other follows the current one.
    const ScaleMode& mode
        = chord.mode() ? *ModeFactory::INSTANCE()->getScaleMode(*chord.mode()) : *keyState->mode();
    const unsigned int octave = static_cast<unsigned int>(chord.octave());
    const std::vector<int>& degrees = chord.scaleValues();
    // In harmonic minor, a chord on the third degree takes the natural minor's seventh.
    const bool lowerSeventh = mode.name() == MINOR_H && !degrees.empty() && degrees.front() == 3;
    for (int degree : degrees) {
        if (lowerSeventh && degree == 7)
            notes.push_back(keyState->scaleToNote(7, octave, mode) - 1);
        else
            notes.push_back(keyState->scaleToNote(static_cast<unsigned int>(degree), octave, mode));
    }
    return notes;
}

void PadData::clear()
{
    _chord.clear();
    update();
}

void PadData::setChord(const Chord& chord)
{
    _chord.copy(chord);
    update();
}
