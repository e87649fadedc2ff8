#pragma once

#include "control/ControlActions.h"
#include "control/ControlStage.h"
#include "midi/CaptureTap.h"
#include "midi/MessageClock.h"
#include "midi/MidiClock.h"
#include "midi/MidiEngineListener.h"
#include "midi/MidiInput.h"
#include "midi/MidiOutput.h"
#include "midi/NoteTracker.h"
#include "midi/Shaper.h"
#include "pad/midi/MidiCommandQueue.h"
#include "pad/midi/PadEventQueue.h"
#include "pad/midi/PadStage.h"

#include <atomic>
#include <cstddef>

// The MIDI side of the program as a chain of stages, in the order the data flows:
//   input (MidiInput) -> control (ControlStage) -> pads (PadStage) -> shaping (Shaper)
//   -> note accounting (NoteTracker) -> output (MidiOutput) -> the engine's port.
// Auditions enter at the note accounting; messages that are not the pads' pass from the pads
// stage straight to the output. What a control runs on the MIDI side, the chain gives to the
// stage that owns its state, in the control's own cycle (ControlActions). The chain is the
// engine's one listener: each cycle it first lets the output send what it owes and the input look
// at its drops, lets the shaping stage send what is due, then takes the GUI's work (a new pad
// table, then the commands in order, each run by the stage that owns its state, then the
// keyboard releases), then plays the cycle's input (what is due by each message's time going
// first), and at the cycle's end sends the timed notes that fall in it. Pad events go back to the
// GUI in a ring, and so does what the output sent, once a command has put the capture tap on it.
// Threads (midi/Threads.h): [CYCLE] beginCycle(), handleMidiMessage() and the stages; [GUI] the
// rings' own sides (commands(), events(), capture(), pads().publish() and releaseKey(), and the
// control stage's publish(), learn(), suggestion() and notices()).
class MidiChain : public MidiEngineListener, private ControlActions {
public:
    // drops: the input queue's count of lost messages; port: where the output stage sends; clock:
    // the MIDI side's time (the engine's), of the timed notes, the pad events and the capture.
    MidiChain(const std::atomic<std::size_t>& drops, MidiSender& port, MidiClock& clock,
        PadTable* firstTable);

    void beginCycle() override;
    void handleMidiMessage(MidiEvent& event) override;
    // [CYCLE] Plays pad id with the event as a message of its own (tests, and a caller that is
    // the MIDI side).
    void playPad(unsigned int id, MidiEvent& event, bool playMode);
    void endCycle() override;

    // [GUI] The two rings, and the pads stage for its tables and keyboard releases.
    MidiCommandQueue& commands() { return _commands; }
    PadEventQueue& events() { return _events; }
    CaptureTap& capture() { return _capture; }
    PadStage& pads() { return _pads; }
    ControlStage& controls() { return _controls; }
    // [CYCLE] The stages, for the side that runs them (and tests).
    NoteTracker& noteTracker() { return _tracker; }
    // [CYCLE] the stage and its controls; [ANY] its state() and droppedNotes().
    Shaper& shaper() { return _shaper; }
    const Shaper& shaper() const { return _shaper; }
    MidiOutput& output() { return _output; }
    MidiInput& input() { return _input; }

private:
    void run(const MidiCommand& command);
    void panic();
    // ControlActions, [CYCLE].
    bool run(ControlCommand command, unsigned int value) override;
    std::uint32_t latestHit() const override { return _pads.latestHit(); }
    void pressSuggested(unsigned int pad, unsigned int velocity) override;
    void releaseSuggested() override { _pads.releaseSuggested(); }

    // The time of the message handled now, for the pad events and the capture.
    MessageClock _clock;
    MidiCommandQueue _commands;
    PadEventQueue _events;
    CaptureTap _capture;
    MidiOutput _output;
    NoteTracker _tracker;
    Shaper _shaper;
    PadStage _pads;
    ControlStage _controls;
    MidiInput _input;
    // Panic's own messages, refilled in place; not recordable.
    MidiEvent _scratch;
    // Where pads and program changes sound (0 to 15); passed-through messages keep their own,
    // auditions sound where they ask.
    unsigned int _channel;
};
