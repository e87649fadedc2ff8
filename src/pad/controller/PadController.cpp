/*
 * Keeps the pad grid showing what the remapper's pads hold. A chord is added or cleared through
 * the remapper, and showChord() then rewrites the pad's texts, while a key change recomputes the
 * notes first and then refreshes every pad. Hits take another path: the grid is registered with
 * the remapper as a listener for pad events, which drainEvents() passes on.
 */
#include "pad/controller/PadController.h"

#include "key/KeyState.h"
#include "midi/MidiEngine.h"
#include "music/Chord.h"
#include "music/ChordNames.h"
#include "music/ChordShapes.h"
#include "music/Voicings.h"

#include <algorithm>

PadController::PadController(MidiEngine& engine)
    : _padControllerObject()
    , _own(std::make_unique<MidiRemapper>(engine))
    , _remapper(*_own)
{
    // Set up before the engine knows its listener, so that no MIDI reaches a remapper that is not
    // initialized.
    _remapper.initialize();
    engine.addListener(&_remapper.listener());
    _remapper.addPadEventListener(&_padControllerObject);
}

PadController::PadController(MidiRemapper& remapper)
    : _padControllerObject()
    , _remapper(remapper)
{
    _remapper.addPadEventListener(&_padControllerObject);
    // This remapper may hold chords already, so the grid is filled at once.
    updateUI();
}

PadController::~PadController()
{
    // A remapper of its own is destroyed along with this object, before the grid. A shared one
    // lives on and would keep a pointer to a grid that is gone.
    if (!_own)
        _remapper.removePadEventListener(&_padControllerObject);
}

void PadController::handleKeyStateChanged()
{
    _remapper.keyChanged();
    // The names and the qualities the labels tell follow the key and mode.
    updateUI();
}

void PadController::updateUI()
{
    const unsigned int count = _remapper.padCount();
    for (unsigned int id = 0; id < count; ++id) {
        showChord(id, _remapper.padData(id).chord());
        if (_remapper.padData(id).chord().empty())
            putOut(id);
    }
}

bool PadController::addChord(Chord& chord)
{
    unsigned int id = 0;
    if (!_remapper.addChord(chord, &id))
        return false;
    showChord(id, chord);
    return true;
}

void PadController::drainEvents()
{
    _remapper.drainEvents();
}

void PadController::clearPad(unsigned int id)
{
    _padControllerObject.clearPad(id);
    _remapper.clearPad(id);
    // The grid's clearPad() resets only the label and the octave; going through showChord() with
    // the emptied chord also blanks the voicing and chord names.
    showChord(id, _remapper.padData(id).chord());
    putOut(id);
}

void PadController::clearAll()
{
    _remapper.clearAllData();
    for (unsigned int id = 0; id < _remapper.padCount(); ++id) {
        showChord(id, _remapper.padData(id).chord());
        putOut(id);
    }
}

void PadController::putOut(unsigned int id)
{
    // A held pad keeps its light until its release; a suggestion on an empty pad suggests nothing.
    PadObject& pad = _padControllerObject.pad(static_cast<int>(id)).padObject;
    if (pad.state == PadObject::SUGGEST)
        pad.idle();
}

void PadController::showChord(unsigned int id, const Chord& chord)
{
    PadTextObject& pad = _padControllerObject.pad(static_cast<int>(id));
    // An empty chord has to be kept out of the other branch, which dereferences the lowest of the
    // voiced notes.
    if (chord.empty()) {
        pad.labelText.setText("empty");
        pad.setOctave(0);
        pad.setVoicingName("");
        pad.setChordName("");
    } else {
        const std::vector<int> notes = PadData::notesOf(chord);
        std::string label = ChordShapes::shown(chord.scaleValues(), chord.label(), notes);
        pad.labelText.setText(label);
        const std::vector<int> voiced = PadData::voicedNotesOf(chord);
        const KeyState* key = KeyState::INSTANCE();
        // The symbol takes the unvoiced notes plus the lowest voiced one as its bass: C E G in
        // first inversion is voiced E G C, so E is passed.
        pad.setChordName(ChordNames::symbol(key->key(), *key->mode(), chord.scaleValues(), notes,
            *std::min_element(voiced.begin(), voiced.end())));
        pad.setOctave(static_cast<unsigned int>(chord.octave()));
        // Drawn beside the label, never written into it.
        pad.setVoicingName(std::string(Voicings::name(chord.voicing())));
    }
}
