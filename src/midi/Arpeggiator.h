#pragma once

#include "midi/ChordSink.h"
#include "midi/MidiEvent.h"
#include "midi/PitchSet.h"
#include "midi/PlaySettings.h"

#include <array>
#include <cstddef>
#include <cstdint>

class Tempo;

// The arpeggio of the shaping stage: while pads are held, the notes of all of them, together in
// pitch order (each pitch once, over `octaves` octaves), play one at a time in the style's order
// (up, down, or up and down without repeating the ends), one note a step. Each note has the
// velocity of the pad that holds it (the latest hit's, where two hold it) and sounds for `gate`
// per cent of its step. The first note starts at the first hit's own time, step k at round(k x
// step) after it: no rounding adds up. With the internal tempo the steps are times; while MIDI
// clock is followed, step k starts at the (k x clocks per step)-th clock. A pad that joins or
// leaves changes the notes from the next step, which continues after the last note played; the
// last pad's release stops the arpeggio and its note at once. The style stays until it stops;
// rate, gate and octaves, and the tempo, apply from the next step.
// Threads (midi/Threads.h): [CYCLE]. Nothing allocates.
class Arpeggiator {
public:
    static constexpr unsigned int SOURCES = 32;

    Arpeggiator(ChordSink& notes, const Tempo& tempo);

    // The source's hit at time now joins the arpeggio (or starts it, in these settings' style;
    // its first note plays now). Its notes are folded into the MIDI range.
    void hit(unsigned int source, unsigned char channel, unsigned char velocity, const int* notes,
        std::size_t count, const PlaySettings& settings, std::uint64_t now);
    // The source leaves from the next step; at once, its sounding note too, when now (the latch
    // let go of it). The last one to leave stops the arpeggio.
    void release(unsigned int source, bool now);
    // The source's notes are these from the next step on (a key change).
    void retune(unsigned int source, const int* notes, std::size_t count);
    bool holds(unsigned int source) const { return _pads[source].held; }
    bool running() const { return _running; }

    // Rate, gate and octaves from the next step (changed at now); the style stays while the
    // arpeggio runs.
    void settings(const PlaySettings& settings, std::uint64_t now);
    // The tempo changed, or its source (the clock began or stopped being followed), at now.
    void tempoChanged(std::uint64_t now);
    // One MIDI clock at time, while the clock is followed.
    void clock(std::uint64_t time);

    // The next time the arpeggio acts (a step, or its note's end), UINT64_MAX for none.
    std::uint64_t due() const;
    // Acts at time: its note's end, or the next step, whichever is due first.
    void act(std::uint64_t time);
    // Forgets everything without a note-off (every note has been turned off, or is about to be).
    void clear();
    // Forgets the source's sounding note without a note-off (it is turned off whole).
    void forget(unsigned int source);

private:
    struct Pad {
        bool held = false;
        unsigned char channel = 0;
        unsigned char velocity = 0;
        // The hit's number: the latest hit's velocity wins a shared pitch.
        std::uint32_t stamp = 0;
        PitchSet notes;
    };
    struct Sounding {
        bool on = false;
        unsigned char source = 0;
        unsigned char note = 0;
        std::uint64_t end = UINT64_MAX;
    };

    void step(std::uint64_t time);
    void noteOff();
    void stop();
    // The pitch after the one last played, in the style's order, among these.
    int nextPitch(const PitchSet& pitches);
    // The held pad whose latest hit holds the pitch (in one of the octaves), -1 for none.
    int owner(int pitch) const;
    // One step at the tempo and rate of now.
    double stepUnits() const;
    std::uint64_t stepTime(std::uint64_t k) const;
    // From the next step on, the steps follow the tempo and rate as they are now.
    void reanchor(std::uint64_t now);
    static void fill(Pad& pad, const int* notes, std::size_t count);

    ChordSink& _notes;
    const Tempo& _tempo;
    std::array<Pad, SOURCES> _pads;
    std::uint32_t _stamps;
    bool _running;
    PlaySettings::Style _style;
    PlaySettings _settings;
    // Step k starts at _anchorTime + round((k - _anchorStep) x step).
    std::uint64_t _anchorTime;
    std::uint64_t _anchorStep;
    double _stepUnits;
    std::uint64_t _nextStep;
    std::uint64_t _lastStepTime;
    // While the clock is followed: clocks until the next step.
    unsigned int _clocksLeft;
    bool _byClock;
    Sounding _sounding;
    int _lastPitch;
    bool _goingUp;
    MidiEvent _form;
};
