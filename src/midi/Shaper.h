#pragma once

#include "midi/Arpeggiator.h"
#include "midi/ChordSink.h"
#include "midi/MidiClock.h"
#include "midi/PlayState.h"
#include "midi/Strummer.h"
#include "midi/TapTempo.h"
#include "midi/Tempo.h"

#include <array>
#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>

// The shaping stage, between the pads and the note accounting: plays each chord in time, in the
// play style of the moment (PlaySettings): whole at the hit (block), strummed (Strummer) or
// arpeggiated at the tempo (Arpeggiator, Tempo). A style applies from the next hit; a held chord
// keeps the style it began in. The latch keeps a released chord (or its arpeggio) sounding until
// the next hit of any pad ends every latched chord, in that hit's cycle before its own notes; a
// latched pad's own next hit only ends it (latched() tells the pads stage, which then sounds and
// counts nothing). Timed notes go out in time order at their own time: on JACK at their frame of
// the cycle they fall in (the clock's moveTo()), elsewhere when the thread that runs the MIDI side
// wakes for them (wakeAt()). Whatever turns every note off (releaseAll(), silence()) forgets all
// that waits and all that is latched.
// Threads (midi/Threads.h): [CYCLE] everything but state() and droppedNotes(), which [ANY] reads.
// Nothing allocates.
//
// The controls, each taking effect in the cycle that runs it (a control stage of the chain calls
// them directly; the GUI's commands through MidiChain do the same): settings(), nextStyle(),
// previousStyle(), latch(), toggleLatch(), tempo(), tapTempo(). After each, and whenever the
// tempo or its source moves (MIDI clock), state() has the new values.
class Shaper : public ChordSink {
public:
    Shaper(ChordSink& next, MidiClock& clock);

    void sound(
        unsigned int source, const MidiEvent& form, const int* notes, std::size_t count) override;
    bool release(unsigned int source, const MidiEvent& form) override;
    bool release(unsigned int source) override;
    void releaseAll() override;
    void silence(bool send) override;
    void soundNote(unsigned int source, const MidiEvent& form, int note) override;
    bool releaseNote(unsigned int source, int note) override;
    bool latched(unsigned int source) const override { return _latched.test(source); }
    void retune(unsigned int source, const int* notes, std::size_t count) override;

    // [CYCLE] A cycle's steps, as the chain runs them: at its start (the internal tempo takes
    // over from a clock that stopped; what is due by now goes out), before each message from the
    // input (what is due by its time goes first; MIDI clock is counted), at its end (what falls
    // in the cycle goes out; the wake for what comes next).
    void beginCycle();
    void input(const MidiEvent& event);
    void endCycle();

    // [CYCLE] The controls. The play settings from the next hit on (loaded: a pad set was
    // loaded, and strum-alternate starts again at up); the next or previous style, wrapping.
    void settings(const PlaySettings& settings, bool loaded = false);
    const PlaySettings& settings() const { return _settings; }
    void nextStyle();
    void previousStyle();
    // Latch off releases every latched chord, as its release would have.
    void latch(bool on);
    void toggleLatch() { latch(!_latch); }
    bool latch() const { return _latch; }
    // The internal tempo in hundredths of a beat a minute (PlayState::clampTempo() makes them
    // from beats a minute): it plays at once unless MIDI clock is followed.
    void tempo(unsigned int hundredths);
    // A tap at the clock's now: from the second tap within two seconds, the internal tempo is
    // the mean of the last taps (up to four).
    void tapTempo();
    // [CYCLE] The key or mode changed: every latched chord ends at once.
    void endLatched();

    // [ANY] The settings, latch and tempo as of the MIDI side's last step.
    PlayState state() const
    {
        return PlayState::unpack(_published.load(std::memory_order_acquire));
    }
    // [ANY] Notes a strum dropped so far because the queue of timed notes was full.
    std::size_t droppedNotes() const { return _dropped.load(std::memory_order_relaxed); }
    // [CYCLE] For tests: notes waiting, and the tempo.
    std::size_t waiting() const { return _strummer.waiting(); }
    const Tempo& tempo() const { return _tempo; }

private:
    enum class Mode : std::uint8_t { NONE, BLOCK, STRUM, ARP };

    bool release(unsigned int source, const MidiEvent* form);
    // The hit of the source goes as its release would have it (in the release's form, if any),
    // or at once (the latch let go of it).
    void finishHit(unsigned int source, const MidiEvent* form, bool atOnce);
    // Forgets everything timed and latched: every note is turned off whole.
    void forgetAll();
    // Nothing timed waits and no clock is followed.
    bool idle() const;
    // Plays what is due before limit, in time order; now() is left as it was.
    void playDue(std::uint64_t limit);
    void publish();

    ChordSink& _next;
    MidiClock& _clock;
    Tempo _tempo;
    TapTempo _taps;
    Strummer _strummer;
    Arpeggiator _arpeggiator;
    PlaySettings _settings;
    bool _latch;
    // strum-alternate's next direction; a wake is set.
    bool _alternateUp;
    bool _woken;
    // How each source's current hit plays; which of them the latch holds.
    std::array<Mode, Strummer::SOURCES> _modes;
    std::bitset<Strummer::SOURCES> _latched;
    std::uint64_t _shown;
    std::atomic<std::uint64_t> _published;
    std::atomic<std::size_t> _dropped;
};
