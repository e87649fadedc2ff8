#pragma once

#include "midi/CaptureTap.h"
#include "midi/MidiSender.h"

#include <array>
#include <atomic>
#include <bitset>
#include <cstddef>

// The output stage, the last of the MIDI side: what the stages send passes here on its way to
// the port. It mutes the output while a port is switched, and it never lets a lost note-off hang
// a note: a note-off the port could not take is owed, and goes out first thing in the next
// cycle (or before that note sounds again). Every message lost is counted. What the port took
// goes on to the capture tap, when one is set.
// Threads (midi/Threads.h): [CYCLE] everything but lost(), which [ANY] reads.
class MidiOutput : public MidiSender {
public:
    explicit MidiOutput(MidiSender& port);

    // [CYCLE] At the start of a cycle: what is owed goes out.
    void beginCycle();
    // [CYCLE] False when the message was lost (muted: dropped on purpose, and true).
    bool send(const MidiEvent& event) override;
    // [CYCLE] While muted nothing reaches the port (a port switch is under way). What is owed
    // is tried once more first, then forgotten: the next port never heard those notes.
    void mute(bool on);
    bool muted() const { return _muted; }
    // [CYCLE] Where what the port took is kept from now on; null for nowhere.
    void tap(CaptureTap* tap) { _tap = tap; }

    // [ANY] Messages the port could not take, so far (owed note-offs sent later included).
    std::size_t lost() const { return _lost.load(std::memory_order_relaxed); }
    // [CYCLE] Note-offs still owed.
    std::size_t owed() const { return _owed.count(); }

private:
    bool sendOwed(unsigned int channel, unsigned int note);

    // The port took the event: the tap keeps it.
    void sent(const MidiEvent& event)
    {
        if (_tap != nullptr)
            _tap->keep(event);
    }

    MidiSender& _port;
    CaptureTap* _tap;
    bool _muted;
    // Channel * 128 + note: a note-off that did not go out.
    std::bitset<16 * 128> _owed;
    std::atomic<std::size_t> _lost;
    // A bare note-off, refilled in place.
    MidiEvent _off;
};
