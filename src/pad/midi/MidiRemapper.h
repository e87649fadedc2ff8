#pragma once

#include "midi/MidiEngine.h"
#include "midi/MidiEngineListener.h"
#include "midi/MidiEvent.h"
#include "midi/MidiPortListener.h"
#include "midi/NoteSources.h"
#include "midi/NoteTracker.h"
#include "music/Chord.h"
#include "pad/midi/HitCounter.h"
#include "pad/midi/MidiChain.h"
#include "pad/midi/PadData.h"
#include "pad/midi/PadEvent.h"
#include "pad/midi/PadEventListener.h"
#include "pad/midi/PlayControls.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Makes the pads play chords: the GUI's side of the MIDI side. It keeps the GUI's own copy of
// the pads, builds every change into a new table for the MIDI side, queues keyboard pads,
// auditions and the rest as commands, and drains the pad events the MIDI side played to its
// listeners. The MIDI side itself is the chain of stages (MidiChain) that this object builds and
// that the engine runs in its cycles; it owns the pad table it plays, the note accounting, the
// output and the count of hits. They meet only in rings, the table pointer and a few atomics.
// Where no MIDI thread runs (MidiEngine::threaded() false) the GUI thread runs the chain itself,
// right where it queues work, and drains at once.
// Threads (midi/Threads.h): [GUI] unless marked otherwise.
class MidiRemapper : public MidiPortListener, public NoteSources {
public:
    static const unsigned int PAD_COUNT = PadStage::PAD_COUNT;
    static const unsigned int FIRST_PAD_NOTE = PadStage::FIRST_PAD_NOTE;
    static const unsigned int COMMAND_NOTES = MidiCommand::NOTES;

    // What the MIDI side lost so far, by kind.
    struct Losses {
        // From the input (its queue was full) and to the output (the port's queues were full).
        std::size_t input = 0;
        std::size_t output = 0;
        // Commands the ring had no room for (keyboard hits, auditions); releases are never lost.
        std::size_t commands = 0;
        std::size_t notes() const { return input + output + commands; }
        // Strummed notes the shaping stage's full queue dropped (not messages: said apart).
        std::size_t strum = 0;
        // Notices of the controls the GUI had no room for (a command, a learned control).
        std::size_t controls = 0;
    };

    explicit MidiRemapper(MidiEngine& engine);
    // Turns off every note still sounding, then takes the chain back from the engine (a chain a
    // cycle did not let go of is kept, never freed), and says what was lost this run.
    ~MidiRemapper() override;

    // The latest hit drained: its number (as the MIDI side counted it, 0 for none yet), its pad
    // and the root it played.
    struct Hit {
        std::uint32_t number = 0;
        unsigned int pad = 0;
        unsigned int root = PadEvent::NO_ROOT;
    };

    // Once, before the engine runs the chain: the sixteen pads on notes 36 to 51, empty.
    void initialize();
    void initPadData();
    // What the engine runs in its cycles: register it with the engine once (MidiEngine::
    // addListener); the remapper takes it back when it goes.
    MidiEngineListener& listener() { return *_chain; }

    // The GUI's pads: the latest of every change, as published.
    const PadData& padData(unsigned int id) const;
    unsigned int padCount() const;

    // [CYCLE] A cycle's start and one message, as the engine gives them to the chain (tests and
    // benchmarks that drive the MIDI side themselves).
    void beginCycle() { _chain->beginCycle(); }
    void endCycle() { _chain->endCycle(); }
    void handleMidiMessage(MidiEvent& event) { _chain->handleMidiMessage(event); }
    // [CYCLE] Plays pad id with the event, at the key state's play mode.
    void sendPadMidi(unsigned int id, MidiEvent& event);

    // Listeners of the pad events the GUI thread drains; safe at any time.
    void addPadEventListener(PadEventListener* listener);
    void removePadEventListener(PadEventListener* listener);
    // The program is going: nothing is drained to the listeners any more (they may go first).
    void quiet() { _quiet = true; }
    // Hands every pad event the MIDI side queued to the listeners, in registration order, and
    // frees the tables it let go. Then, once, the counter's own listeners when a drained hit was
    // counted. A new kind of loss is said on the console and to the loss listener.
    void drainEvents();
    // The latest hit drained so far.
    const Hit& latestHit() const { return _latestHit; }
    // Pad events dropped so far because the GUI fell behind (said once on the console).
    std::size_t droppedEvents() const { return _chain->events().dropped(); }
    // An eventfd that the MIDI side signals when its ring of pad events fills up faster than
    // frames drain it: poll it and drain (the window does).
    int eventFd() const { return _chain->events().eventFd(); }
    // [ANY] What the MIDI side lost so far.
    Losses losses() const;
    // Told once of each kind of loss, with its console line, as drainEvents() finds it.
    void onLoss(std::function<void(const std::string& line)> listener);

    // A keyboard pad, at the play mode of the moment. A hit is false when the command ring was
    // full (counted as lost); a release is never lost, and ends only a hit of the keyboard's.
    bool pushPad(unsigned int id, bool on, unsigned int velocity);
    // The counter the MIDI side counts hits into from now on, for the rest of its life.
    void countInto(HitCounter* counter);
    bool counting() const { return _guiCounter != nullptr; }
    // The counter forgets everything, on the MIDI side; its listeners hear of it after.
    void resetCounts();
    // The account of sounding notes for sources other than the pads (auditions).
    unsigned int addSource() override;
    void soundSource(unsigned int source, unsigned int channel, unsigned int velocity,
        const std::vector<int>& notes) override;
    void releaseSource(unsigned int source) override;

    // Held pads keep sounding what their hit sent until their release. Each change is built on
    // copies and published in one step.
    bool addChord(Chord& chord, unsigned int* id);
    void setPadChord(unsigned int id, Chord& chord);
    void updatePadChords();
    void clearAllData();
    void clearPad(unsigned int id);
    // Swaps each prepared pad (named by its id) into the GUI's pads and hands the MIDI side a
    // new table of all sixteen; the replaced pads come back in pads.
    void publishPads(std::vector<PadData>& pads);
    // Copies of every pad, in id order.
    std::vector<PadData> copyPads() const;
    // Every sounding note off now, other sources' too; the listeners are not told. Returns once
    // the MIDI side has done it (bounded; a console line when it did not answer).
    void releaseAll();
    // Panic: everything the program sounded goes off and held pads are forgotten (their
    // releases send nothing); then sustain off, all notes off and all sound off on each of the
    // 16 channels, so that notes others hold on the synthesiser stop too.
    void panic();
    // From the port watcher: pads held from the old input are released as if their release had
    // come; before the output changes, what sounds goes off or is forgotten and the output is
    // muted until the new one is in place. True once the MIDI side has taken the change; false,
    // with a console line, when it did not answer in time (the watcher then stops the switch).
    bool handlePortChange(MidiPortChange change) override;
    // Sustain held in the program: while CC 64 on the pads' channel (not bound to a command) is
    // down, pad releases wait for it; CC 64 there is not passed on. Off, CC 64 passes.
    void sustain(bool on);
    // The control stage, for the GUI's side of the controls: its tables, learning, the
    // suggested chord and its notices.
    ControlStage& controls() { return _chain->controls(); }
    // The pads' input notes, as published.
    std::bitset<128> padNotes() const;
    // Counts every publish of the pads: what depends on them knows when to look again.
    std::uint64_t padsVersion() const { return _padsVersion; }
    // Wakes the MIDI side for what the GUI set without a command (the suggested chord).
    void wake() { handOver(); }
    // Voice leading for every pad, from the next hit on: each chord a pad plays is voiced by
    // whole octaves as close as it can be to the last chord any pad sounded (auditions do not
    // count), chords of up to VoiceLeader::MAX_LED notes. Held pads keep what they sounded.
    void voiceLeading(bool on);
    bool voiceLeading() const { return _guiLeading; }
    // The shaping stage's controls: play style, latch, tempo, velocity curve; what plays.
    PlayControls& play() { return _play; }
    // The key or mode changed: every pad's notes follow (updatePadChords()), latched chords end
    // at once and held arpeggios play on in the new notes.
    void keyChanged();

    // A program change (0 to 127) to the synthesiser, on the output channel.
    void program(int program);
    // The output channel (0 to 15) that pads and program changes sound on from now on (auditions
    // sound on the channel they ask for); passed-through messages keep their own. Held notes
    // end on the channel they sounded on.
    void outputChannel(unsigned int channel);
    // What the output sends is kept in the capture ring from the next cycle on (on), or no more;
    // off at first. The GUI drains it (captured()).
    void capture(bool on);
    CaptureTap& captured() { return _chain->capture(); }
    // Waits, at most milliseconds, until the MIDI side has handled every command and keyboard
    // release handed over so far; false when the time ran out.
    bool sync(int milliseconds = MidiEngine::HANDOVER_MILLISECONDS);

    // [CYCLE] The account of sounding notes (read it from the thread that runs the MIDI side).
    NoteTracker& noteTracker() { return _chain->noteTracker(); }
    // [ANY] Pads held now, as the MIDI side last played them (bit i: pad i).
    std::uint32_t heldPads() const { return _chain->pads().heldPads(); }

private:
    bool push(const MidiCommand& command);
    // Wakes the MIDI side for what was queued; where no MIDI thread runs, runs it here and
    // drains.
    void handOver();
    void deliver(const PadNotice& notice);
    // After dropped events: the pads shown held are set right from what the MIDI side holds.
    void reconcile();
    void reportLosses();

    MidiEngine& _midiEngine;
    std::unique_ptr<MidiChain> _chain;
    std::vector<int> _padIdList;
    // The GUI's pads.
    std::vector<PadData> _pads;
    std::vector<PadEventListener*> _listeners;
    HitCounter* _guiCounter;
    bool _guiLeading;
    PlayControls _play;
    // The number of each keyboard pad's last hit, counted per pad.
    std::array<std::uint32_t, PAD_COUNT> _keyPresses;
    // The event the listeners are told of, refilled for each; what they were last told of each
    // pad, and the drops reported.
    MidiEvent _shownEvent;
    std::bitset<PAD_COUNT> _shownHeld;
    std::size_t _reconciledDrops;
    bool _dropsReported;
    Losses _reported;
    std::size_t _leaksReported;
    std::function<void(const std::string&)> _lossListener;
    // A drained event changed the counts: the counter's listeners hear of it once, at the end.
    bool _countsChanged;
    // Going: work handed to the MIDI side is no longer drained to the listeners.
    bool _quiet;
    Hit _latestHit;
    std::uint64_t _padsVersion;
};
