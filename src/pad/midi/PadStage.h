#pragma once

#include "midi/ChordSink.h"
#include "midi/MidiClock.h"
#include "midi/MidiEvent.h"
#include "midi/MidiInputListener.h"
#include "midi/MidiSender.h"
#include "midi/SpscRing.h"
#include "midi/TableExchange.h"
#include "midi/VelocityCurve.h"
#include "music/VoiceLeader.h"
#include "pad/midi/HitCounter.h"
#include "pad/midi/MidiCommand.h"
#include "pad/midi/PadEventQueue.h"
#include "pad/midi/PadTable.h"

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>

// The pads stage of the MIDI side: which pad an incoming note belongs to (the pads' input notes, as
// the table gives them), and what the pad plays, its chord in its voicing, led from the chord
// before when voice leading is on. A hit is counted (HitCounter), told to the GUI (PadEventQueue,
// at the clock's time of the hit) and handed to the next stage as a chord of the pad's source
// (pad i is source i); every other message passes on to the output unchanged, but channel
// pressure on the pads' channel, and notes on it that belong to no pad, which are dropped. A
// release turns off exactly what its hit sounded; a release with no hit before it sends nothing.
// A note's release ends the pad its hit played, whatever table came in between. With sustain on,
// CC 64 on the pads' channel holds pad releases back while it is down, and is not passed on. A
// controller pad's velocity goes through the velocity curve (keyboard pads keep theirs). The hit
// of a pad the next stage holds latched only ends it: it sounds nothing and is not counted.
// Threads (midi/Threads.h): [CYCLE] owns the table it plays, the pads held and the chord before;
// [GUI] hands it tables (publish()), frees those it let go (freeRetired()) and releases keyboard
// pads (releaseKey()): atomics and rings, never a lock. [ANY] heldPads().
class PadStage : public MidiInputListener {
public:
    static const unsigned int PAD_COUNT = 16;
    // The pads' notes until a pad set says otherwise: 36 + id.
    static const unsigned int FIRST_PAD_NOTE = 36;
    // The pads' channel (1), and sustain's controller on it.
    static const unsigned int PAD_CHANNEL = 0;
    static const unsigned int SUSTAIN_CONTROLLER = 64;

    // table: the first table, the stage's own from now on. Freed with the stage, once no cycle
    // runs it, with every table it holds. clock: the time of each pad event.
    PadStage(PadTable* table, ChordSink& chords, MidiSender& output, PadEventQueue& events,
        const MidiClock& clock);

    // [CYCLE] A new table, if the GUI published one, and the keyboard releases since the last
    // cycle (releaseKeys(), after the commands that may carry their hits).
    void beginCycle() override;
    void handleInput(MidiEvent& event) override;
    void inputLost() override;
    // [CYCLE] Plays pad id with the event: counts it, queues its pad event for the GUI, then
    // sounds or releases its chord.
    void play(unsigned int id, MidiEvent& event, bool playMode);
    // [CYCLE] A keyboard pad's hit, as the GUI queued it.
    void keyPressed(const MidiCommand& command);
    // [CYCLE] Keyboard pads released since their hits.
    void releaseKeys();
    // [CYCLE] Pads held from the input (its notes, the suggested pad and the sustain pedal) are
    // released as if their release had come; the old hold's own release, should it still come,
    // is dropped (it would turn off notes it never sounded).
    void releaseInputPads();
    void counter(HitCounter* counter) { _counter = counter; }
    // [CYCLE] The counter forgets; the GUI hears of it through the events.
    void resetCounts();
    void leading(bool on) { _leading = on; }
    // [CYCLE] The controller pads' velocity curve, from the next hit.
    void velocityCurve(VelocityCurve::Kind kind) { _curve.kind(kind); }
    // [CYCLE] The key or mode changed: each held pad's chord in the new notes, to the next stage
    // (led from the chord before when voice leading is on), for what it plays from now on.
    void retuneHeld();
    // [CYCLE] Sustain held in the program; turned off, what it held back is released now.
    void sustain(bool on);
    // [CYCLE] The suggested chord's control: pad id sounds as a hit held by the input, until
    // releaseSuggested() (or the input changes), at the velocity.
    void pressSuggested(unsigned int id, unsigned int velocity, bool playMode);
    void releaseSuggested();
    // [CYCLE] The number of the latest hit played (0 before the first); each hit's pad event
    // carries its number.
    std::uint32_t latestHit() const { return _hits; }
    // [CYCLE] The channel (0 to 15) the pads' chords sound on, whatever channel hit them.
    void outputChannel(unsigned int channel) { _channel = static_cast<unsigned char>(channel); }

    // [GUI] Hands the stage a new table; one it never took is freed here.
    void publish(PadTable* table);
    // [GUI] Frees the tables the stage let go.
    void freeRetired();
    // [GUI] The keyboard let go of pad id, whose hit was number press (0: none): applied in the
    // first cycle that has played that hit, whatever the command ring held. Never lost; a
    // release of an older hit than the one playing is dropped. Hits are numbered from 1, one
    // more for each hit queued.
    void releaseKey(unsigned int id, std::uint32_t press);
    // [GUI] Every keyboard release handed over so far has been played.
    bool keyReleasesDone() const;
    // [ANY] Pads held now, as the stage last played them (bit i: pad i).
    std::uint32_t heldPads() const { return _heldPads.load(std::memory_order_acquire); }
    // [ANY] Tables that could be neither handed back nor kept: leaked, never freed early.
    std::size_t leakedTables() const { return _tables.leaked(); }

private:
    // A release of the input's note (or of none, -1 for a keyboard's): what plays pad id's
    // release, held back while the pedal is down.
    void releaseFrom(unsigned int id, int note);
    void pedal(bool down);
    // A hit's notes to the next stage, led from the chord before when voice leading is on; they
    // become the chord before.
    void soundPad(unsigned int id, const MidiEvent& event, const std::vector<int>& notes);
    void rememberSounded(const int* notes, std::size_t count);

    ChordSink& _chords;
    MidiSender& _output;
    PadEventQueue& _events;
    const MidiClock& _clock;
    // [CYCLE] The table played, the counter counted into.
    TableExchange<PadTable> _tables;
    HitCounter* _counter;
    // The pad each input note's hit played and holds still, -1 for none: its release ends that
    // pad, whatever the table says by then.
    std::array<std::int8_t, 128> _padOfHeldNote;
    // The input note that holds each pad, and the pad the suggested chord's control holds (-1:
    // none).
    std::array<std::uint8_t, PAD_COUNT> _noteOfPad;
    int _suggested;
    // Sustain on, its pedal down, and the pads whose release it holds back.
    bool _sustain;
    bool _pedal;
    std::bitset<PAD_COUNT> _heldBack;
    std::uint32_t _hits;
    // Events of its own, refilled in place: a keyboard pad or a release it makes, and the copy of
    // a message that is not a note, per chord note.
    MidiEvent _keyEvent;
    MidiEvent _copyEvent;
    // The form a pad's chord is sent in: the hit's message on the output channel.
    MidiEvent _formEvent;
    unsigned char _channel;
    // Voice leading on, and the notes the last pad hit sounded (folded into the MIDI range; none
    // before the first hit, or after a chord too large to keep whole). Kept across releases, key
    // and mode changes: they are the notes that sounded.
    bool _leading;
    VoiceLeader::Notes _previous;
    VelocityCurve _curve;
    // Pads whose last message from the MIDI input was a hit.
    std::bitset<PAD_COUNT> _inputHeld;
    // Pads that an input change released: the old hold's own release is dropped.
    std::bitset<PAD_COUNT> _inputReleased;
    // Keyboard pads: the number of each pad's last hit played (0 before the first).
    std::array<std::uint32_t, PAD_COUNT> _keyPlayed;
    // GUI -> CYCLE: the number of the hit each keyboard release ends.
    std::array<std::atomic<std::uint32_t>, PAD_COUNT> _keyReleased;
    std::atomic<std::uint32_t> _anyKeyReleased;
    // Releases handed over, and how many of them cycles have played.
    std::atomic<std::uint64_t> _keyReleaseRequests;
    std::atomic<std::uint64_t> _keyReleasesDone;
    std::atomic<std::uint32_t> _heldPads;
};
