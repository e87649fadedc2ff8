#include "pad/midi/MidiRemapper.h"

#include "midi/MidiLock.h"

#include <cassert>
#include <utility>

namespace {

const unsigned int PAD_COUNT = 16;
const int FIRST_PAD_NOTE = 36;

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
    , _noteTracker(engine)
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
        _noteTracker.addSource();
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
        if (pad != _padMap.end()) {
            const unsigned int id = pad->second.id();
            if (id < _inputHeld.size()) {
                const bool release = isRelease(bytes);
                if (release && _inputReleased[id]) {
                    _inputReleased[id] = false;
                    return;
                }
                _inputReleased[id] = false;
                _inputHeld[id] = !release;
            }
            sendPadMidi(id, event);
        }
    } else if (bytes[0] != 0xD0) {
        _midiEngine.sendMidiMessage(event);
    }
}

void MidiRemapper::sendPadMidi(unsigned int id, MidiEvent& event)
{
    MidiGuard guard(MidiLock::mutex());
    PadData& pad = padData(id);
    // Read in place, not copied: pads change only by a publish on the GUI thread, which waits
    // for the MIDI lock held here, and no listener changes a pad.
    const std::vector<int>& notes = pad.outputNotes();
    PadEvent padEvent(pad, event);
    firePadEvent(padEvent);

    if (isNoteMessage(event.message())) {
        // A release with no hit to undo: the pad's present notes, but none another source sounds.
        if (!isRelease(event.message()))
            _noteTracker.sound(id, event, notes);
        else if (!_noteTracker.release(id, event))
            _noteTracker.releaseUnheld(event, notes);
        return;
    }
    // Not a note: each chord note in the message's own form, nothing to remember.
    MidiEvent copy(event);
    for (int note : notes) {
        if (copy.message().size() >= 2)
            copy.message()[1] = NoteTracker::foldNote(note);
        _midiEngine.sendMidiMessage(copy);
    }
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
    std::vector<PadData> next { padData(id) };
    next.front().setChord(chord);
    publishPads(next);
}

void MidiRemapper::updatePadChords()
{
    std::vector<PadData> next = copyPads();
    for (PadData& pad : next)
        pad.update();
    publishPads(next);
}

void MidiRemapper::clearAllData()
{
    std::vector<PadData> next = copyPads();
    for (PadData& pad : next)
        pad.clear();
    publishPads(next);
}

void MidiRemapper::clearPad(unsigned int id)
{
    std::vector<PadData> next { padData(id) };
    next.front().clear();
    publishPads(next);
}

void MidiRemapper::publishPads(std::vector<PadData>& pads)
{
    MidiGuard guard(MidiLock::mutex());
    for (PadData& pad : pads)
        std::swap(padData(pad.id()), pad);
}

std::vector<PadData> MidiRemapper::copyPads() const
{
    std::vector<PadData> pads;
    pads.reserve(_padIdList.size());
    for (int note : _padIdList)
        pads.push_back(_padMap.find(note)->second);
    return pads;
}

void MidiRemapper::releaseAll()
{
    _noteTracker.releaseAll();
}

void MidiRemapper::handlePortChange(MidiPortChange change)
{
    MidiGuard guard(MidiLock::mutex());
    if (change != MidiPortChange::INPUT_CHANGED) {
        _noteTracker.silence(change == MidiPortChange::OUTPUT_LEAVING);
        return;
    }
    for (unsigned int id = 0; id < padCount() && id < _inputHeld.size(); ++id) {
        // A pad the keyboard released meanwhile has nothing left to release.
        if (!_inputHeld[id] || !_noteTracker.sounding(id)) {
            _inputHeld[id] = false;
            continue;
        }
        _inputHeld[id] = false;
        _inputReleased[id] = true;
        MidiEvent release(0x80, _padIdList[id], 0, 0);
        sendPadMidi(id, release);
    }
}
