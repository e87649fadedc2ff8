#include "select/ChordAudition.h"

#include "midi/MidiEngine.h"
#include "midi/MidiEvent.h"

namespace {

unsigned char foldNote(int note)
{
    if (note > 127)
        note -= 12 * ((note - 116) / 12);
    return static_cast<unsigned char>(note);
}

} // namespace

ChordAudition::ChordAudition(MidiEngine& engine)
    : _midiEngine(engine)
    , _sounding(false)
{
}

ChordAudition::~ChordAudition()
{
    stop();
}

void ChordAudition::play(const std::vector<int>& notes, unsigned char velocity)
{
    stop();
    _sounding = true;
    for (int note : notes) {
        const unsigned char folded = foldNote(note);
        _notes.push_back(folded);
        MidiEvent on(0x90, folded, velocity, 0.0);
        _midiEngine.sendMidiMessage(on);
    }
}

void ChordAudition::stop()
{
    if (!_sounding)
        return;
    for (unsigned char note : _notes) {
        MidiEvent off(0x80, note, 0, 0.0);
        _midiEngine.sendMidiMessage(off);
    }
    _notes.clear();
    _sounding = false;
}
