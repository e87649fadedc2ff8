#include "pad/midi/MidiRemapper.h"

#include "TestKeyState.h"
#include "key/KeyState.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;

// A stand-in for the pad grid: display state written by pad events, read by frames.
class PadLights : public PadEventListener {
public:
    void handlePadEvent(PadEvent& event) override
    {
        lights[event.padData().id()] = event.midiEvent().isNoteOn() ? 1 : 0;
        ++events;
    }
    std::array<int, 16> lights {};
    long events = 0;
};

} // namespace

// A stand-in for the MIDI thread plays pads through the engine's callback while the GUI thread
// changes chords, key and mode, clears pads, registers listeners, turns voice leading on and off,
// drains the pad events and reads pad and display state. Off JACK on purpose: the engine's callback
// is driven directly, so every report is ours.
TEST(MidiRemapperStressTest, padsPlayWhileTheGuiChangesThemAndNoNoteHangs)
{
    setenv("JACK_DEFAULT_SERVER", ("pmx-none-" + std::to_string(getpid())).c_str(), 1);
    resetKeyState();
    std::array<PadLights, 24> listeners;
    MidiEngine engine;
    // The MIDI side's: the engine calls its send hook there. Read once that thread has ended.
    std::array<int, 16 * 128> sounding {};
    int doubleNoteOns = 0;
    long sends = 0;
    engine.sendHook([&](const MidiEvent& event) {
        const Bytes& m = event.message();
        ++sends;
        if (m.size() < 3 || (m[0] & 0xE0) != 0x80)
            return;
        int& state = sounding[(m[0] & 0x0F) * 128 + m[1]];
        if ((m[0] & 0xF0) == 0x90 && m[2] > 0)
            doubleNoteOns += state++ > 0 ? 1 : 0;
        else
            state = 0;
    });
    auto remapper = std::make_unique<MidiRemapper>(engine);
    remapper->initialize();
    engine.addListener(&remapper->listener());
    remapper->addPadEventListener(&listeners[0]);
    engine.externalThread(true);

    std::atomic<bool> done { false };
    std::thread midi([&] {
        std::mt19937 random(1);
        std::array<bool, 16> held {};
        auto deliver = [&](Bytes bytes) { MidiEngine::callback(0.001, &bytes, &engine); };
        for (int i = 0; i < 20000; ++i) {
            const unsigned char pad = static_cast<unsigned char>(random() % 16);
            const unsigned int roll = random() % 10;
            if (roll == 0)
                deliver({ 0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7 });
            else if (roll == 1 || !held[pad])
                deliver({ 0x90, static_cast<unsigned char>(36 + pad), 100 });
            else
                deliver(roll % 2 ? Bytes { 0x80, static_cast<unsigned char>(36 + pad), 64 }
                                 : Bytes { 0x90, static_cast<unsigned char>(36 + pad), 0 });
            held[pad] = roll == 0 ? held[pad] : (roll == 1 || !held[pad]);
        }
        for (unsigned char pad = 0; pad < 16; ++pad)
            if (held[pad])
                deliver({ 0x80, static_cast<unsigned char>(36 + pad), 0 });
        done = true;
    });

    std::mt19937 random(2);
    std::size_t registered = 1;
    long frames = 0;
    for (int i = 0; i < 200000 && !done; ++i) {
        switch (i % 8) {
        case 0: {
            Chord chord;
            for (unsigned int d = random() % 4; d > 0; --d)
                chord.addScaleValue(1 + random() % 14);
            chord.octave(static_cast<int>(1 + random() % 8));
            remapper->setPadChord(random() % 16, chord);
            break;
        }
        case 1:
            KeyState::INSTANCE()->key(static_cast<int>(random() % 12));
            remapper->updatePadChords();
            break;
        case 2:
            KeyState::INSTANCE()->mode(static_cast<ScaleModeName>(random() % 4));
            remapper->updatePadChords();
            break;
        case 3:
            if (random() % 50 == 0)
                remapper->clearAllData();
            else
                remapper->clearPad(random() % 16);
            break;
        case 4: {
            Chord chord;
            chord.addScaleValue(1 + random() % 7);
            unsigned int id = 0;
            remapper->addChord(chord, &id);
            break;
        }
        case 5:
            if (registered < listeners.size() && random() % 100 == 0)
                remapper->addPadEventListener(&listeners[registered++]);
            else
                remapper->voiceLeading(random() % 2 == 0);
            break;
        default: {
            // As a frame would: what the MIDI side played, then the pads and lights it draws.
            remapper->drainEvents();
            const std::array<int, 16> lights = listeners[0].lights;
            std::size_t notes = 0;
            for (unsigned int id = 0; id < remapper->padCount(); ++id)
                notes += remapper->padData(id).outputNotes().size();
            frames += lights[0] + static_cast<long>(notes) >= 0 ? 1 : 0;
        }
        }
    }
    midi.join();
    engine.externalThread(false);
    remapper->drainEvents();

    EXPECT_EQ(doubleNoteOns, 0);
    for (std::size_t key = 0; key < sounding.size(); ++key)
        EXPECT_EQ(sounding[key], 0)
            << "note " << key % 128 << " hangs on channel " << key / 128 + 1;
    EXPECT_GT(listeners[0].events, 15000);
    EXPECT_GT(frames, 0);
    const long before = sends;
    remapper.reset();
    EXPECT_EQ(sends, before) << "every note was already off";
    resetKeyState();
}
