#include "midi/MidiEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;

// Points libjack at a server name nobody runs, so the engine works in-process only.
void noJackServer()
{
    setenv("JACK_DEFAULT_SERVER", ("pmx-none-" + std::to_string(getpid())).c_str(), 1);
}

// Records what it is given, tagged with its name.
class RecordingListener : public MidiEngineListener {
public:
    RecordingListener(std::vector<std::pair<char, Bytes>>& log, char name)
        : _log(log)
        , _name(name)
    {
    }
    void handleMidiMessage(MidiEvent& event) override
    {
        _log.push_back({ _name, event.message() });
    }

private:
    std::vector<std::pair<char, Bytes>>& _log;
    char _name;
};

} // namespace

TEST(MidiEngineTest, withoutAnyMidiSystemItSaysSoOnceAndKeepsRunning)
{
    noJackServer();
    MidiEngine engine;
    if (engine.available())
        GTEST_SKIP() << "a MIDI system opens on this machine";
    std::vector<Bytes> sent;
    engine.sendHook([&](const MidiEvent& event) { sent.push_back(event.message()); });

    testing::internal::CaptureStdout();
    engine.initialize();
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(out.starts_with("MIDI unavailable: the ALSA sequencer cannot be opened")) << out;
    EXPECT_NE(out.find("no JACK server is running"), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with(". Pads play only from the computer keyboard.\n")) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;

    MidiEvent note(0x90, 60, 100, 0);
    engine.sendMidiMessage(note);
    EXPECT_EQ(sent, std::vector<Bytes>({ { 0x90, 60, 100 } }));
    engine.closeInput();
    engine.closeInput();
}

TEST(MidiEngineTest, everyMessageReachesEveryListenerWholeAndInOrder)
{
    noJackServer();
    MidiEngine engine;
    std::vector<std::pair<char, Bytes>> log;
    RecordingListener a(log, 'a'), b(log, 'b');
    engine.addListener(&a);
    engine.addListener(&b);
    engine.addListener(&a);

    const std::vector<Bytes> messages = {
        { 0xF8 },
        { 0xC0, 5 },
        { 0x90, 36, 100 },
        { 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7 },
    };
    for (Bytes message : messages)
        MidiEngine::callback(0.5, &message, &engine);
    Bytes empty;
    MidiEngine::callback(0.0, &empty, &engine);

    ASSERT_EQ(log.size(), 3 * messages.size());
    for (std::size_t m = 0; m < messages.size(); ++m) {
        const char order[] = { 'a', 'b', 'a' };
        for (std::size_t l = 0; l < 3; ++l) {
            EXPECT_EQ(log[3 * m + l].first, order[l]);
            EXPECT_EQ(log[3 * m + l].second, messages[m]);
        }
    }
}

TEST(MidiEngineTest, afterCloseInputNoMessageReachesAListener)
{
    noJackServer();
    MidiEngine engine;
    std::vector<std::pair<char, Bytes>> log;
    RecordingListener a(log, 'a');
    engine.addListener(&a);
    Bytes clock { 0xF8 };
    engine.handleCallback(0.0, &clock);
    engine.closeInput();
    engine.handleCallback(0.0, &clock);
    EXPECT_EQ(log.size(), 1u);
}
