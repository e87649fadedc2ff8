#include "pad/midi/PadData.h"

#include "key/KeyState.h"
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
    _outputNotes.clear();
    const KeyState* keyState = KeyState::INSTANCE();
    const unsigned int octave = static_cast<unsigned int>(_chord.octave());
    const std::vector<int>& degrees = _chord.scaleValues();
    // In harmonic minor, a chord on the third degree takes the natural minor's seventh.
    const bool lowerSeventh
        = keyState->mode()->name() == MINOR_H && !degrees.empty() && degrees.front() == 3;
    for (int degree : degrees) {
        if (lowerSeventh && degree == 7)
            addOutputNote(keyState->scaleToNote(7, octave) - 1);
        else
            addOutputNote(keyState->scaleToNote(static_cast<unsigned int>(degree), octave));
    }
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
