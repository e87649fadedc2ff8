#pragma once

#include "control/ControlActions.h"
#include "control/ControlBinding.h"
#include "control/ControlCommand.h"
#include "control/ControlNotice.h"
#include "control/ControlSource.h"
#include "control/ControlTable.h"
#include "midi/MidiEvent.h"
#include "midi/MidiInputListener.h"
#include "midi/TableExchange.h"

#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>

// The control stage, between the input and the pads: a message bound to a command (a control
// change, a note-on, a program change, as the table binds them) runs it and goes no further, nor
// does its release; everything else passes on unchanged. A control change acts on its rising
// edge, from below 64 to 64 or above (before its first message it counts as below); tempo takes
// every value. A note acts on a velocity above 0; a program change on each message. Commands of
// the MIDI side run here, in the cycle that brings the control (ControlActions); the others go to
// the GUI in a ring, as does what learning hears: the next control moved while a command is
// being learned, the next note-on on the pads' channel while the pads are. Clock, active sensing,
// system messages, pitch bend, aftertouch and the pads' own notes are never controls.
// Threads (midi/Threads.h): [CYCLE] owns the table it plays, the edges of the controls and the
// suggested chord's hold; [GUI] hands it tables (publish()), sets what is learned (learn()) and
// the suggested pad (suggestion()), and drains the notices; atomics and rings, never a lock.
class ControlStage : public MidiInputListener {
public:
    enum class Learn : std::uint8_t {
        OFF,
        // A bound control moved picks its command (learning started from a control).
        PICK,
        // The next control moved is bound to the command.
        BIND,
        // Note-ons on the pads' channel are the pads' new notes.
        PADS
    };
    // The suggested chord's velocity where the control gives none (a control change).
    static constexpr unsigned int SUGGESTED_VELOCITY = 100;

    ControlStage(MidiInputListener& next, ControlActions& actions);

    // [CYCLE] A new table, if the GUI published one, then the next stage's cycle; a suggested
    // chord pressed before the GUI had chosen plays once it has.
    void beginCycle() override;
    void handleInput(MidiEvent& event) override;
    // [CYCLE] Every control counts as below 64 again, the suggested chord is let go.
    void inputLost() override;

    // [GUI] Hands the stage a new table; one it never took is freed here.
    void publish(ControlTable* table) { _tables.publish(table); }
    // [GUI] Frees the tables the stage let go.
    void freeRetired() { _tables.freeRetired(); }
    // [GUI] What to learn from now on; BIND for the command given.
    void learn(Learn state, ControlCommand command = ControlCommand::NONE);
    // [ANY] What is learned now: the MIDI side ends PICK and BIND itself, once it has heard.
    Learn learning() const;
    // [GUI] After hit number hit (PadStage's), the suggested chord is pad (-1: none).
    void suggestion(std::uint32_t hit, int pad);
    // [GUI] The ring of notices.
    ControlNoticeQueue& notices() { return _notices; }
    // [ANY] Tables that could be neither handed back nor kept.
    std::size_t leakedTables() const { return _tables.leaked(); }

private:
    static std::uint16_t packed(Learn state, ControlCommand command)
    {
        return static_cast<std::uint16_t>(
            (static_cast<unsigned int>(state) << 8) | static_cast<unsigned int>(command));
    }
    // Whether the source, moved so, is heard by what is being learned now (and then told).
    bool learned(const ControlSource& source, bool press);
    void bound(ControlCommand command, const ControlSource& source, bool press, bool release,
        unsigned int value);
    void act(ControlCommand command, const ControlSource& source, unsigned int value);
    void notify(ControlNotice::Kind kind, ControlCommand command, const ControlSource& source,
        unsigned int value = 0);
    // The suggested chord, if the GUI's choice is for the latest hit; else asks for it once.
    void trySuggested(bool ask);

    MidiInputListener& _next;
    ControlActions& _actions;
    ControlNoticeQueue _notices;
    TableExchange<ControlTable> _tables;
    // GUI -> CYCLE (and back, as the MIDI side ends a step): the state and the command, packed.
    std::atomic<std::uint16_t> _learn;
    // GUI -> CYCLE: the hit the GUI chose after (high bits) and the pad (low byte; 0xFF: none).
    std::atomic<std::uint64_t> _suggestion;
    // [CYCLE] Each control change at 64 or above, by channel and number.
    std::bitset<ControlTable::CHANNELS * ControlTable::NUMBERS> _high;
    // A control just learned: used, and passed on no more, until the table that binds it.
    bool _learnedWaiting;
    ControlBinding _learned;
    // The suggested chord's control is down; it waits for the GUI's choice; its velocity.
    bool _suggestDown;
    bool _suggestWaiting;
    unsigned int _suggestVelocity;
};
