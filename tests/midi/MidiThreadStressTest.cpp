#include "midi/MidiEngine.h"

#include "TestChords.h"
#include "TestKeyState.h"
#include "pad/midi/MidiRemapper.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

// The ALSA path without a sequencer: a feeder thread queues pad messages as RtMidi's input thread
// would, the program's own MIDI thread plays them, and the GUI thread meanwhile changes chords,
// plays keyboard pads and drains the pad events. No note hangs once every pad is released, and
// every queued message was handled.
TEST(MidiThreadStressTest, queuedInputPlaysWhileTheGuiChangesPadsAndDrains)
{
    setenv("JACK_DEFAULT_SERVER", ("pmx-none-" + std::to_string(getpid())).c_str(), 1);
    resetKeyState();
    MidiEngine engine;
    // The MIDI thread's own: read once it has stopped.
    std::array<int, 16 * 128> sounding {};
    long sends = 0;
    engine.sendHook([&](const MidiEvent& event) {
        const std::vector<unsigned char>& m = event.message();
        ++sends;
        if (m.size() < 3 || (m[0] & 0xE0) != 0x80)
            return;
        int& state = sounding[(m[0] & 0x0F) * 128 + m[1]];
        state = (m[0] & 0xF0) == 0x90 && m[2] > 0 ? 1 : 0;
    });
    auto remapper = std::make_unique<MidiRemapper>(engine);
    remapper->initialize();
    engine.addListener(&remapper->listener());
    for (unsigned int id = 0; id < 16; ++id) {
        Chord chord = chordOf({ id % 7 + 1, id % 7 + 3, id % 7 + 5 });
        remapper->setPadChord(id, chord);
    }
    ASSERT_TRUE(engine.startInputThread());
    ASSERT_TRUE(engine.threaded());

    std::atomic<bool> done { false };
    std::thread feeder([&] {
        std::mt19937 random(3);
        std::array<bool, 16> held {};
        for (int i = 0; i < 20000; ++i) {
            const unsigned int pad = random() % 16;
            const unsigned char m[3] = { static_cast<unsigned char>(held[pad] ? 0x80 : 0x90),
                static_cast<unsigned char>(36 + pad), 100 };
            engine.queueInput(0.0, m, 3);
            held[pad] = !held[pad];
            if (i % 64 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        for (unsigned int pad = 0; pad < 16; ++pad)
            if (held[pad]) {
                const unsigned char m[3] = { 0x80, static_cast<unsigned char>(36 + pad), 0 };
                engine.queueInput(0.0, m, 3);
            }
        done = true;
    });
    std::mt19937 random(4);
    std::array<bool, 16> keys {};
    while (!done) {
        const unsigned int root = static_cast<unsigned int>(1 + random() % 7);
        Chord chord = chordOf({ root, root + 2 });
        remapper->setPadChord(random() % 16, chord);
        const unsigned int key = random() % 16;
        remapper->pushPad(key, !keys[key], 100);
        keys[key] = !keys[key];
        remapper->drainEvents();
    }
    feeder.join();
    for (unsigned int key = 0; key < 16; ++key)
        if (keys[key])
            remapper->pushPad(key, false, 100);
    EXPECT_TRUE(engine.waitInputIdle(5000));
    EXPECT_TRUE(remapper->sync(5000));
    engine.closeInput();
    remapper->drainEvents();

    EXPECT_EQ(engine.droppedInput(), 0u);
    EXPECT_TRUE(remapper->noteTracker().silent());
    for (std::size_t key = 0; key < sounding.size(); ++key)
        EXPECT_EQ(sounding[key], 0) << "note " << key % 128 << " hangs";
    // Most hits sound something (held pads share notes, so fewer sends than notes).
    EXPECT_GT(sends, 5000);
    resetKeyState();
}

// The ALSA path plays timed notes on time: with nothing more queued, the MIDI thread wakes by its
// timer for each strum note (never before its time) and for each arpeggio step, while the GUI
// changes the tempo beside it; after the release nothing is left sounding.
TEST(MidiThreadStressTest, theMidiThreadWakesForTimedNotesWithNothingQueued)
{
    setenv("JACK_DEFAULT_SERVER", ("pmx-none-" + std::to_string(getpid())).c_str(), 1);
    resetKeyState();
    MidiEngine engine;
    std::mutex mutex;
    std::vector<std::pair<std::uint64_t, std::vector<unsigned char>>> sent;
    engine.sendHook([&](const MidiEvent& event) {
        std::lock_guard<std::mutex> lock(mutex);
        sent.push_back({ engine.now(), event.message() });
    });
    auto remapper = std::make_unique<MidiRemapper>(engine);
    remapper->initialize();
    engine.addListener(&remapper->listener());
    Chord chord = chordOf({ 1, 3, 5, 7 });
    remapper->setPadChord(0, chord);
    PlaySettings strum;
    strum.style = PlaySettings::Style::STRUM_UP;
    strum.step = 20;
    remapper->play().settings(strum);
    ASSERT_TRUE(engine.startInputThread());
    const auto ons = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::uint64_t> times;
        for (const auto& [time, bytes] : sent)
            if (bytes.size() == 3 && bytes[0] == 0x90 && bytes[2] > 0)
                times.push_back(time);
        return times;
    };
    const auto waitOns = [&](std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ons().size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return ons().size() >= count;
    };

    const unsigned char hit[3] = { 0x90, 36, 100 }, release[3] = { 0x80, 36, 0 };
    // The strum counts from the hit's time, read when the MIDI thread takes the hit: after this.
    const std::uint64_t before = engine.current();
    engine.queueInput(0.0, hit, 3);
    engine.queueInput(0.0, release, 3);
    ASSERT_TRUE(waitOns(4)) << "the MIDI thread did not wake for the strum's notes";
    std::vector<std::uint64_t> times = ons();
    for (std::size_t k = 1; k < 4; ++k) {
        EXPECT_GE(times[k], before + 20000 * k) << "a note went out before its time";
        // Within a millisecond of its step after the first note (which left some microseconds
        // after the hit's time was read).
        EXPECT_NEAR(static_cast<double>(times[k] - times[0]), 20000.0 * k, 1000.0);
    }

    PlaySettings arp;
    arp.style = PlaySettings::Style::ARP_UPDOWN;
    arp.rate = PlaySettings::Rate::THIRTY_SECOND;
    remapper->play().settings(arp);
    remapper->play().tempo(30000);
    engine.queueInput(0.0, hit, 3);
    std::atomic<bool> done { false };
    std::thread gui([&] {
        for (unsigned int i = 0; !done; ++i) {
            remapper->play().tempo(25000 + (i % 10) * 500);
            remapper->drainEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    const bool stepped = waitOns(4 + 20);
    done = true;
    gui.join();
    ASSERT_TRUE(stepped) << "the arpeggio did not step on its own";
    engine.queueInput(0.0, release, 3);
    ASSERT_TRUE(engine.waitInputIdle(1000));
    ASSERT_TRUE(remapper->sync());
    engine.closeInput();
    std::array<int, 128> on {};
    for (const auto& [time, bytes] : sent)
        if (bytes.size() == 3 && (bytes[0] & 0xE0) == 0x80)
            on[bytes[1]] = (bytes[0] & 0xF0) == 0x90 && bytes[2] > 0;
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ(on[note], 0) << note;
    remapper.reset();
    resetKeyState();
}
