#pragma once

#include "midi/MidiEngine.h"
#include "midi/MidiEngineListener.h"
#include "midi/MidiEvent.h"
#include "midi/MidiPortListener.h"
#include "midi/NoteSources.h"
#include "midi/NoteTracker.h"
#include "midi/SpscRing.h"
#include "music/Chord.h"
#include "music/VoiceLeader.h"
#include "pad/midi/HitCounter.h"
#include "pad/midi/PadData.h"
#include "pad/midi/PadEvent.h"
#include "pad/midi/PadEventListener.h"
#include "pad/midi/PadTable.h"

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <vector>

// Makes a pad play a chord: a pad note from the controller becomes the notes of the pad's chord,
// other messages pass to the output or are dropped. Each held pad remembers the notes its hit
// sounded, and a note is counted per channel over all held pads (and the tracker's other sources),
// so the synthesiser hears exactly the union of what they hold whatever changes while they are
// held. Pad i is the note tracker's source i. With voice leading on, a hit sounds its chord voiced
// as close as it can be to the last chord any pad sounded (VoiceLeader), and its release turns
// off exactly those notes.
//
// Two halves, one on each side of the MIDI thread (see MidiEngine for the thread names):
// - [MIDI] owns the pad table it plays, the note accounting (NoteTracker), the output and the
//   count of hits (HitCounter): everything a hit decides at once. It takes the GUI's work at the
//   start of each cycle (beginCycle): a new pad table in one atomic swap, then the commands of
//   the GUI's ring in order. A hit sends its notes and pushes one pad event into the ring back to
//   the GUI; a full ring drops the event (counted), never a note. Nothing allocates, locks or
//   waits.
// - [GUI] keeps its own copy of the pads, builds every change into a new table (publishPads),
//   queues keyboard pads, auditions and the rest as commands, and drains the pad events to its
//   listeners (drainEvents()) before each frame and when woken. Tables the MIDI side let go are
//   freed here, never in a cycle.
// They meet only in the rings, the table pointer and a few atomics named below. Where no MIDI
// thread runs (MidiEngine::threaded() false) the GUI thread runs the MIDI half itself, right where
// it queues work, and drains at once.
class MidiRemapper : public MidiEngineListener, public MidiPortListener, public NoteSources {
public:
    static const unsigned int PAD_COUNT = 16;
    static const unsigned int FIRST_PAD_NOTE = 36;
    // Notes a command carries: more than any chord of the selector.
    static const unsigned int COMMAND_NOTES = 16;

    explicit MidiRemapper(MidiEngine& engine);
    // [GUI] Turns off every note still sounding (through the MIDI side while it runs, else here).
    // Once the engine's cycles no longer reach the remapper (MidiEngine::closeInput()).
    ~MidiRemapper() override;

    // [GUI], once, before the remapper is registered with the engine.
    void initialize();
    void initPadData();

    // [GUI] The GUI's pads: the latest of every change, as published.
    const PadData& padData(unsigned int id) const;
    unsigned int padCount() const;

    // [MIDI] (through the engine).
    void handleMidiMessage(MidiEvent& event) override;
    void beginCycle() override;
    // [MIDI] Plays pad id with the event: counts it, queues its pad event for the GUI, then sends.
    // The play mode is the key state's.
    void sendPadMidi(unsigned int id, MidiEvent& event);

    // [GUI] Listeners of the pad events the GUI thread drains; safe at any time.
    void addPadEventListener(PadEventListener* listener);
    // [GUI] Hands every pad event the MIDI side queued to the listeners, in registration order,
    // and frees the tables it let go. Then, once, the counter's own listeners when a drained hit
    // was counted.
    void drainEvents();
    // [GUI] Pad events dropped so far because the GUI fell behind (said once on the console).
    std::size_t droppedEvents() const { return _droppedEvents.load(std::memory_order_relaxed); }
    // [GUI] An eventfd that the MIDI side signals when its ring of pad events fills up faster than
    // frames drain it: poll it and drain (the pad controller does).
    int eventFd() const { return _eventFd; }

    // [GUI] A keyboard pad, at the play mode of the moment. False when the ring stayed full.
    bool pushPad(unsigned int id, bool on, unsigned int velocity);
    // [GUI] The counter the MIDI side counts hits into from now on, for the rest of its life.
    void countInto(HitCounter* counter);
    bool counting() const { return _guiCounter != nullptr; }
    // [GUI] The counter forgets everything, on the MIDI side; its listeners hear of it after.
    void resetCounts();
    // [GUI] The account of sounding notes for sources other than the pads (auditions).
    unsigned int addSource() override;
    void soundSource(unsigned int source, unsigned int channel, unsigned int velocity,
        const std::vector<int>& notes) override;
    void releaseSource(unsigned int source) override;

    // [GUI] Held pads keep sounding what their hit sent until their release. Each change is
    // built on copies and published in one step.
    bool addChord(Chord& chord, unsigned int* id);
    void setPadChord(unsigned int id, Chord& chord);
    void updatePadChords();
    void clearAllData();
    void clearPad(unsigned int id);
    // [GUI] Swaps each prepared pad (named by its id) into the GUI's pads and hands the MIDI side
    // a new table of all sixteen; the replaced pads come back in pads.
    void publishPads(std::vector<PadData>& pads);
    // [GUI] Copies of every pad, in id order.
    std::vector<PadData> copyPads() const;
    // [GUI] Every sounding note off now, other sources' too; the listeners are not told. Returns
    // once the MIDI side has done it (bounded).
    void releaseAll();
    // [GUI] Panic: everything the program sounded goes off and held pads are forgotten (their
    // releases send nothing); then sustain off, all notes off and all sound off on each of the
    // 16 channels, so that notes others hold on the synthesiser stop too.
    void panic();
    // [GUI] From the port watcher: pads held from the old input are released as if their release
    // had come; before the output changes, what sounds goes off or is forgotten and the output is
    // muted until the new one is in place. Returns once the MIDI side has taken the change.
    void handlePortChange(MidiPortChange change) override;
    // [GUI] Voice leading for every pad, from the next hit on: each chord a pad plays is voiced
    // by whole octaves as close as it can be to the last chord any pad sounded (auditions do not
    // count), chords of up to VoiceLeader::MAX_LED notes. Held pads keep what they sounded.
    void voiceLeading(bool on);
    bool voiceLeading() const { return _guiLeading; }
    // [GUI] A program change (0 to 127) to the synthesiser on the output channel.
    void program(int program);
    // [GUI] The output channel (0 to 15) that program changes go out on from now on.
    void outputChannel(unsigned int channel);
    // [GUI] Waits, at most milliseconds, until the MIDI side has handled every command queued so
    // far; false when the time ran out.
    bool sync(int milliseconds = 1000);

    // [MIDI] The account of sounding notes (read it from the thread that runs the MIDI side).
    NoteTracker& noteTracker() { return _noteTracker; }
    // [ANY] Pads held now, as the MIDI side last played them (bit i: pad i).
    std::uint32_t heldPads() const { return _heldPads.load(std::memory_order_acquire); }

private:
    struct Command {
        enum Kind : std::uint8_t {
            PAD,
            SOUND,
            RELEASE,
            RELEASE_ALL,
            PANIC,
            PORT,
            COUNTER,
            RESET_COUNTS,
            VOICE_LEADING,
            PROGRAM,
            OUTPUT_CHANNEL
        };
        Kind kind = PAD;
        std::uint8_t id = 0;
        std::uint8_t velocity = 0;
        std::uint8_t channel = 0;
        bool on = false;
        bool playMode = false;
        std::uint8_t count = 0;
        MidiPortChange change = MidiPortChange::INPUT_CHANGED;
        HitCounter* counter = nullptr;
        std::array<std::int16_t, COMMAND_NOTES> notes {};
    };
    struct Notice {
        enum Kind : std::uint8_t { PAD, COUNTS };
        Kind kind = PAD;
        std::uint8_t pad = 0;
        // The message as the pad heard it: status, data bytes (-1 absent).
        std::uint8_t status = 0;
        std::int16_t data1 = -1;
        std::int16_t data2 = -1;
        std::uint8_t root = PadEvent::NO_ROOT;
        bool counted = false;
    };

    // [GUI]
    bool push(const Command& command);
    // Wakes the MIDI side for what was queued; where no MIDI thread runs, runs it here and drains.
    void handOver();
    void publish(PadTable* table);
    void freeRetired();
    void deliver(const Notice& notice);
    // After dropped events: the pads shown held are set right from what the MIDI side holds.
    void reconcile();
    // [MIDI]
    void takeTable();
    void run(const Command& command);
    void playPad(unsigned int id, MidiEvent& event, bool playMode);
    // A hit's notes into the account, led from the chord before when voice leading is on; they
    // become the chord before.
    void soundPad(unsigned int id, const MidiEvent& event, const std::vector<int>& notes);
    void rememberSounded(const int* notes, std::size_t count);
    void notify(const Notice& notice);
    void releaseInputPads();

    MidiEngine& _midiEngine;
    std::vector<int> _padIdList;
    // [MIDI] The pad of each incoming note, -1 for none; filled once by initPadData().
    std::array<std::int8_t, 128> _padOfNote;
    // [GUI] The GUI's pads.
    std::vector<PadData> _pads;
    std::vector<PadEventListener*> _listeners;
    HitCounter* _guiCounter;
    bool _guiLeading;
    // [MIDI] The table played, the counter counted into.
    PadTable* _table;
    HitCounter* _counter;
    NoteTracker _noteTracker;
    // [MIDI] Events of its own, refilled in place: a keyboard pad or a release it makes, and the
    // copy of a message that is not a note, per chord note.
    MidiEvent _keyEvent;
    MidiEvent _copyEvent;
    // [MIDI] Voice leading on, and the notes the last pad hit sounded (folded into the MIDI
    // range; none before the first hit, or after a chord too large to keep whole). Kept across
    // releases, key and mode changes: they are the notes that sounded.
    bool _leading;
    VoiceLeader::Notes _previous;
    // [MIDI] The output channel (0 to 15).
    std::uint8_t _outputChannel;
    // Pads whose last message from the MIDI input was a hit.
    std::bitset<16> _inputHeld;
    // Pads that an input change released: the old hold's own release, should it still come, is
    // dropped (it would turn off notes another port never heard).
    std::bitset<16> _inputReleased;
    // GUI -> MIDI: the next table (taken by an exchange at the start of a cycle) and the commands.
    std::atomic<PadTable*> _nextTable;
    SpscRing<Command, 1024> _commands;
    std::uint64_t _pushed;
    std::atomic<std::uint64_t> _handled;
    // MIDI -> GUI: pad events, and the tables let go.
    SpscRing<Notice, 16384> _notices;
    SpscRing<PadTable*, 64> _retired;
    // A line of its own: the MIDI side counts while the GUI reads.
    alignas(64) std::atomic<std::size_t> _droppedEvents;
    std::atomic<std::uint32_t> _heldPads;
    int _eventFd;
    // [GUI] The event the listeners are told of, refilled for each; what they were last told of
    // each pad, and the drops reported.
    MidiEvent _shownEvent;
    std::bitset<16> _shownHeld;
    std::size_t _reconciledDrops;
    bool _dropsReported;
    // A drained event changed the counts: the counter's listeners hear of it once, at the end.
    bool _countsChanged;
    // Going: work handed to the MIDI side is no longer drained to the listeners.
    bool _quiet;
};
