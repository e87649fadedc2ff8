// The edges of the MIDI side where a note could be lost or a freed pad table used: a full command
// ring with a keyboard pad held, a cycle that does not let go when the GUI takes the chain back,
// and input lost while pads are held. The program's own MIDI thread runs the chain where a real
// thread matters (fed as RtMidi's input thread feeds it); no MIDI system is opened.
#include "pad/midi/MidiRemapper.h"

#include "TestChords.h"
#include "TestKeyState.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;
using namespace std::chrono_literals;

// The synthesiser as the engine's send hook hears it, on whatever thread runs the MIDI side. It
// can hold that thread at the first note-on of a note until the test lets go.
class Synth {
public:
    void hear(const MidiEvent& event)
    {
        const Bytes& m = event.message();
        {
            std::lock_guard<std::mutex> lock(_mutex);
            ++_messages;
            if (m.size() == 3 && (m[0] & 0xE0) == 0x80) {
                const bool on = (m[0] & 0xF0) == 0x90 && m[2] != 0;
                _sounding[(m[0] & 0x0F) * 128 + m[1]] = on;
            }
        }
        if (m.size() == 3 && m[0] == 0x90 && m[1] == _holdAt && !_held.exchange(true)) {
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (!_letGo && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(1ms);
        }
    }
    // The MIDI side stops in the hook at the first note-on of this note.
    void holdAt(int note) { _holdAt = note; }
    bool held() const { return _held; }
    void letGo() { _letGo = true; }
    bool silent()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (bool on : _sounding)
            if (on)
                return false;
        return true;
    }
    std::size_t messages()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _messages;
    }

private:
    std::mutex _mutex;
    std::array<bool, 16 * 128> _sounding {};
    std::size_t _messages = 0;
    std::atomic<int> _holdAt { -1 };
    std::atomic<bool> _held { false };
    std::atomic<bool> _letGo { false };
};

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5000ms)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class MidiChainTest : public testing::Test {
protected:
    MidiChainTest()
    {
        setenv("JACK_DEFAULT_SERVER", ("pmx-none-" + std::to_string(getpid())).c_str(), 1);
        resetKeyState();
        engine = std::make_unique<MidiEngine>();
        engine->sendHook([this](const MidiEvent& event) { synth.hear(event); });
        remapper = std::make_unique<MidiRemapper>(*engine);
        remapper->initialize();
        Chord ceg = chordOf({ 1, 3, 5 });
        remapper->setPadChord(0, ceg);
    }
    ~MidiChainTest() override
    {
        synth.letGo();
        remapper.reset();
        engine.reset();
        resetKeyState();
    }
    void queue(const Bytes& bytes) { engine->queueInput(0.0, bytes.data(), bytes.size()); }
    // The program's own MIDI thread runs the chain and stops in the send of pad 0's first note.
    bool holdTheMidiThreadInAHit()
    {
        if (!engine->startInputThread())
            return false;
        engine->addListener(&remapper->listener());
        synth.holdAt(60);
        queue({ 0x90, 36, 100 });
        return waitFor([&] { return synth.held(); });
    }

    Synth synth;
    std::unique_ptr<MidiEngine> engine;
    std::unique_ptr<MidiRemapper> remapper;
};

} // namespace

// The MIDI side takes no commands for a while: the GUI's pushes never wait, what the ring cannot
// hold is lost and said once, and the release of a held keyboard pad still ends its chord.
TEST_F(MidiChainTest, aFullCommandRingNeverLosesAKeyboardRelease)
{
    // The test is the MIDI side: nothing runs a cycle until it does.
    engine->externalThread(true);
    ASSERT_TRUE(remapper->pushPad(0, true, 100));
    remapper->beginCycle();
    ASSERT_FALSE(synth.silent());

    const auto start = std::chrono::steady_clock::now();
    std::size_t refused = 0;
    for (std::size_t i = 0; i < 2 * MidiCommandQueue::CAPACITY; ++i)
        if (!remapper->pushPad(1, true, 100))
            ++refused;
    EXPECT_TRUE(remapper->pushPad(0, false, 100));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << "the GUI waited for the ring";
    EXPECT_EQ(refused, MidiCommandQueue::CAPACITY);

    remapper->beginCycle();
    EXPECT_TRUE(synth.silent()) << "a keyboard release was lost";
    EXPECT_EQ(remapper->heldPads(), 1u << 1) << "pad 1 (empty) is held by its last hit";
    remapper->pushPad(1, false, 100);
    remapper->beginCycle();
    EXPECT_EQ(remapper->heldPads(), 0u);
    EXPECT_EQ(remapper->losses().commands, MidiCommandQueue::CAPACITY);
    engine->externalThread(false);
    testing::internal::CaptureStdout();
    remapper->drainEvents();
    remapper->drainEvents();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "The MIDI side fell behind: keyboard hits or auditions were lost.\n");
}

// A cycle that does not end when the GUI takes the chain back (the MIDI thread held up inside
// it): after a bounded wait the chain is kept, never freed under the cycle, which then finishes
// on memory that is still there.
TEST_F(MidiChainTest, aCycleThatDoesNotLetGoKeepsTheChainAlive)
{
    ASSERT_TRUE(holdTheMidiThreadInAHit());

    testing::internal::CaptureStdout();
    const auto start = std::chrono::steady_clock::now();
    remapper.reset();
    const auto took = std::chrono::steady_clock::now() - start;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("The MIDI side did not let go of the pads within a second; they are kept, "
                       "not freed."),
        std::string::npos)
        << out;
    EXPECT_LT(took, 5s);
    // The cycle ends in the kept chain: the rest of the chord goes out.
    synth.letGo();
    EXPECT_TRUE(engine->waitInputIdle(5000));
    EXPECT_EQ(synth.messages(), 3u);
}

// The MIDI thread's input queue overflows while pad 0 is held, and its release is among what is
// lost: the pad is released all the same, and the loss is said once.
TEST_F(MidiChainTest, inputLostWhilePadsAreHeldReleasesThem)
{
    ASSERT_TRUE(holdTheMidiThreadInAHit());
    // The thread is held up: the queue fills with controller moves until it drops one.
    for (int i = 0; engine->droppedInput() == 0 && i < 10'000'000; ++i)
        queue({ 0xB0, 1, static_cast<unsigned char>(i & 0x7F) });
    ASSERT_GT(engine->droppedInput(), 0u);
    const std::size_t before = engine->droppedInput();
    queue({ 0x80, 36, 0 });
    ASSERT_EQ(engine->droppedInput(), before + 1) << "pad 0's release was not lost";

    synth.letGo();
    ASSERT_TRUE(engine->waitInputIdle(10000));
    EXPECT_TRUE(synth.silent()) << "the lost release left pad 0's chord hanging";
    EXPECT_EQ(remapper->losses().input, before + 1);
    EXPECT_EQ(remapper->heldPads(), 0u);
    testing::internal::CaptureStdout();
    remapper->drainEvents();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
        "MIDI input fell behind: messages from the controller were lost; its pads were "
        "released.\n");
}
