#include "pad/midi/MidiRemapper.h"

#include "midi/MidiLock.h"

#include <cassert>

namespace {

const unsigned int PAD_COUNT = 16;
const int FIRST_PAD_NOTE = 36;

// Notes above the MIDI range keep their pitch class an octave (or more) lower.
// Down by whole octaves into 0..127, in constant time: it runs on the MIDI path.
unsigned char foldNote(int note)
{
    if (note > 127)
        note -= 12 * ((note - 116) / 12);
    return static_cast<unsigned char>(note);
}

bool isNoteMessage(const std::vector<unsigned char>& bytes)
{
    return bytes.size() >= 2 && ((bytes[0] & 0xF0) == 0x90 || (bytes[0] & 0xF0) == 0x80);
}

bool isRelease(const std::vector<unsigned char>& bytes)
{
    return (bytes[0] & 0xF0) == 0x80 || (bytes.size() >= 3 && bytes[2] == 0);
}

} // namespace

MidiRemapper::MidiRemapper(MidiEngine& engine)
    : _midiEngine(engine)
    , _noteCounts {}
{
}

MidiRemapper::~MidiRemapper()
{
    releaseAll();
}

void MidiRemapper::initialize()
{
    initPadData();
}

void MidiRemapper::initPadData()
{
    MidiGuard guard(MidiLock::mutex());
    for (unsigned int id = 0; id < PAD_COUNT; ++id) {
        const int note = FIRST_PAD_NOTE + static_cast<int>(id);
        PadData& pad = _padMap.emplace(note, PadData(id)).first->second;
        _padIdList.push_back(note);
        pad.inputNote(note);
        _voices.emplace_back();
    }
}

PadData& MidiRemapper::padData(unsigned int id)
{
    assert(id < _padIdList.size());
    return _padMap.find(_padIdList[id])->second;
}

unsigned int MidiRemapper::padCount() const
{
    return static_cast<unsigned int>(_padIdList.size());
}

void MidiRemapper::handleMidiMessage(MidiEvent& event)
{
    MidiGuard guard(MidiLock::mutex());
    const std::vector<unsigned char>& bytes = event.message();
    if (bytes.empty())
        return;
    if (bytes[0] == 0x90 || bytes[0] == 0x80) {
        if (bytes.size() < 2)
            return;
        const auto pad = _padMap.find(bytes[1]);
        if (pad != _padMap.end())
            sendPadMidi(pad->second.id(), event);
    } else if (bytes[0] != 0xD0) {
        _midiEngine.sendMidiMessage(event);
    }
}

void MidiRemapper::sendPadMidi(unsigned int id, MidiEvent& event)
{
    MidiGuard guard(MidiLock::mutex());
    PadData& pad = padData(id);
    // The notes this message means, whatever a listener might change meanwhile.
    const std::vector<int> notes = pad.outputNotes();
    PadEvent padEvent(pad, event);
    firePadEvent(padEvent);

    if (isNoteMessage(event.message())) {
        if (isRelease(event.message()))
            releasePad(_voices[id], event, notes);
        else
            hitPad(_voices[id], event, notes);
        return;
    }
    // Not a note: each chord note in the message's own form, nothing to remember.
    MidiEvent copy(event);
    for (int note : notes) {
        if (copy.message().size() >= 2)
            copy.message()[1] = foldNote(note);
        _midiEngine.sendMidiMessage(copy);
    }
}

void MidiRemapper::hitPad(PadVoice& voice, MidiEvent& event, const std::vector<int>& notes)
{
    if (voice.held)
        silence(voice);
    voice.held = true;
    const unsigned char channel = event.message()[0] & 0x0F;
    MidiEvent copy(event);
    for (int note : notes) {
        const unsigned char folded = foldNote(note);
        voice.notes.push_back({ channel, folded });
        if (noteCount(channel, folded)++ == 0) {
            copy.message()[1] = folded;
            _midiEngine.sendMidiMessage(copy);
        }
    }
}

void MidiRemapper::releasePad(PadVoice& voice, MidiEvent& event, const std::vector<int>& notes)
{
    MidiEvent copy(event);
    if (!voice.held) {
        // No hit to undo: the pad's present notes, but none that another held pad sounds.
        const unsigned char channel = event.message()[0] & 0x0F;
        for (int note : notes) {
            const unsigned char folded = foldNote(note);
            if (noteCount(channel, folded) == 0) {
                copy.message()[1] = folded;
                _midiEngine.sendMidiMessage(copy);
            }
        }
        return;
    }
    const unsigned char kind = event.message()[0] & 0xF0;
    for (const SoundingNote& sounding : voice.notes) {
        if (--noteCount(sounding.channel, sounding.note) == 0) {
            copy.message()[0] = kind | sounding.channel;
            copy.message()[1] = sounding.note;
            _midiEngine.sendMidiMessage(copy);
        }
    }
    voice.notes.clear();
    voice.held = false;
}

void MidiRemapper::silence(PadVoice& voice)
{
    for (const SoundingNote& sounding : voice.notes) {
        if (--noteCount(sounding.channel, sounding.note) == 0) {
            MidiEvent off(0x80 | sounding.channel, sounding.note, 0, 0);
            _midiEngine.sendMidiMessage(off);
        }
    }
    voice.notes.clear();
    voice.held = false;
}

unsigned short& MidiRemapper::noteCount(unsigned int channel, unsigned int note)
{
    return _noteCounts[channel * 128 + note];
}

void MidiRemapper::firePadEvent(PadEvent& event)
{
    MidiGuard guard(MidiLock::mutex());
    // By index: a listener may register another one while the loop runs.
    for (std::size_t i = 0; i < _listeners.size(); ++i)
        _listeners[i]->handlePadEvent(event);
}

void MidiRemapper::addPadEventListener(PadEventListener* listener)
{
    MidiGuard guard(MidiLock::mutex());
    _listeners.push_back(listener);
}

bool MidiRemapper::addChord(Chord& chord, unsigned int* id)
{
    MidiGuard guard(MidiLock::mutex());
    for (unsigned int i = 0; i < padCount(); ++i) {
        if (padData(i).chord().empty()) {
            setPadChord(i, chord);
            *id = i;
            return true;
        }
    }
    return false;
}

void MidiRemapper::setPadChord(unsigned int id, Chord& chord)
{
    MidiGuard guard(MidiLock::mutex());
    padData(id).setChord(chord);
}

void MidiRemapper::updatePadChords()
{
    MidiGuard guard(MidiLock::mutex());
    for (unsigned int i = 0; i < padCount(); ++i)
        padData(i).update();
}

void MidiRemapper::clearAllData()
{
    MidiGuard guard(MidiLock::mutex());
    for (unsigned int i = 0; i < padCount(); ++i)
        padData(i).clear();
}

void MidiRemapper::clearPad(unsigned int id)
{
    MidiGuard guard(MidiLock::mutex());
    padData(id).clear();
}

void MidiRemapper::releaseAll()
{
    MidiGuard guard(MidiLock::mutex());
    for (PadVoice& voice : _voices)
        silence(voice);
}
