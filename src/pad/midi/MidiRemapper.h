#pragma once

#include "midi/MidiEngine.h"
#include "midi/MidiEngineListener.h"
#include "midi/MidiEvent.h"
#include "midi/MidiLock.h"
#include "midi/MidiPortListener.h"
#include "midi/NoteTracker.h"
#include "music/Chord.h"
#include "pad/midi/PadData.h"
#include "pad/midi/PadEvent.h"
#include "pad/midi/PadEventListener.h"

#include <bitset>
#include <map>
#include <vector>

// Makes a pad play a chord: a pad note from the controller becomes the notes of the pad's chord,
// other messages pass to the output or are dropped. Each held pad remembers the notes its hit
// sounded, and a note is counted per channel over all held pads (and the tracker's other sources),
// so the synthesiser hears exactly the union of what they hold whatever changes while they are
// held. Pad i is the note tracker's source i.
// Threads: the pads are written on the GUI thread only, and only under the MIDI lock (recursive);
// the MIDI thread reads them under it. So the GUI thread reads pads without the lock, prepares
// every change on copies outside it and publishes the result in one short step (publishPads), and
// a hit never waits for a chord to be built. padData() and padCount() take no lock; a caller that
// changes a pad through padData() while input may flow holds MidiGuard itself.
class MidiRemapper : public MidiEngineListener, public MidiPortListener {
public:
    explicit MidiRemapper(MidiEngine& engine);
    // Turns off every note still sounding; the engine must deliver no more input by then.
    ~MidiRemapper() override;

    // GUI thread, once, before the remapper is registered with the engine.
    void initialize();
    void initPadData();

    PadData& padData(unsigned int id);
    unsigned int padCount() const;

    // MIDI input thread (through the engine).
    void handleMidiMessage(MidiEvent& event) override;
    // MIDI input thread for controller pads, GUI thread for keyboard pads. Tells the listeners
    // first, then sends.
    void sendPadMidi(unsigned int id, MidiEvent& event);
    void firePadEvent(PadEvent& event);
    // GUI thread; safe while input flows.
    void addPadEventListener(PadEventListener* listener);

    // GUI thread. Held pads keep sounding what their hit sent until their release. Each change
    // is built outside the lock and published in one step.
    bool addChord(Chord& chord, unsigned int* id);
    void setPadChord(unsigned int id, Chord& chord);
    void updatePadChords();
    void clearAllData();
    void clearPad(unsigned int id);
    // GUI thread: swaps each prepared pad (named by its id) into the table under the lock, in one
    // step; the replaced pads come back in pads, to be freed outside the lock.
    void publishPads(std::vector<PadData>& pads);
    // GUI thread, without the lock: copies of every pad, in id order.
    std::vector<PadData> copyPads() const;
    // GUI thread (shutdown): every sounding note off now, other sources' too; listeners are not
    // told.
    void releaseAll();
    // The account of sounding notes, for sources other than the pads (see NoteTracker).
    NoteTracker& noteTracker() { return _noteTracker; }
    // GUI thread, from the port watcher: pads held from the old input are released as if their
    // release had come; before the output changes what sounds goes off and is forgotten.
    void handlePortChange(MidiPortChange change) override;

private:
    MidiEngine& _midiEngine;
    std::map<int, PadData> _padMap;
    std::vector<int> _padIdList;
    std::vector<PadEventListener*> _listeners;
    NoteTracker _noteTracker;
    // Pads whose last message from the MIDI input was a hit.
    std::bitset<16> _inputHeld;
};
