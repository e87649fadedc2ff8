// A held key is one hit, whatever the load: the real program at the lowest priority on a machine
// kept busy, a pad key held for three seconds through XTEST while the X server auto-repeats it,
// sounds its chord once and ends it once at the synthesiser; so does Return's audition. Both with
// the server's detectable auto-repeat and with the timestamps alone.
#include "ProgramOnJack.h"

#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Bytes = JackMidiSink::Bytes;

class HeldKey : public apptest::ProgramOnJack, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        ProgramOnJack::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        PALLOMEX_REQUIRE_TOOLS("xset");
        // The server repeats held keys: on, after 660 ms, 25 a second.
        apptest::runTool(QStringLiteral("xset"), { "r", "on" });
        apptest::runTool(QStringLiteral("xset"), { "r", "rate", "660", "25" });
        ASSERT_TRUE(apptest::runTool(QStringLiteral("xset"), { "q" }).contains("auto repeat:  on"));
    }
    void TearDown() override
    {
        for (auto& busy : load) {
            busy->kill();
            busy->waitForFinished(3000);
        }
        ProgramOnJack::TearDown();
    }

    // One busy process a core, so that the program's events come late.
    void loadTheMachine()
    {
        for (int i = 0; i < QThread::idealThreadCount(); ++i) {
            load.push_back(std::make_unique<QProcess>());
            load.back()->start(QStringLiteral("sh"), { "-c", "while :; do :; done" });
        }
    }

    // The note-ons and note-offs the synthesiser heard while key was held for three seconds.
    std::pair<std::vector<Bytes>, std::vector<Bytes>> hold(const char* key)
    {
        synth.clear();
        apptest::xdotool({ "windowfocus", "--sync", window });
        apptest::xdotool({ "keydown", key });
        apptest::waitUntil([] { return false; }, 3000);
        apptest::xdotool({ "keyup", key });
        apptest::waitUntil([] { return false; }, 1500);
        std::vector<Bytes> on;
        std::vector<Bytes> off;
        for (const JackMidiSink::Message& m : synth.messages()) {
            if (m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0)
                on.push_back(m.bytes);
            else if (m.bytes.size() == 3 && ((m.bytes[0] & 0xF0) == 0x80 || m.bytes[2] == 0))
                off.push_back(m.bytes);
        }
        return { on, off };
    }

    std::vector<std::unique_ptr<QProcess>> load;
};

} // namespace

TEST_P(HeldKey, IsOneHitAtTheSynthesiserUnderLoad)
{
    QProcessEnvironment env = apptest::programEnvironment(home.path());
    env.insert("PALLOMEX_DETECTABLE_REPEAT", GetParam() ? "1" : "0");
    ASSERT_NO_FATAL_FAILURE(start({ "--starter", "--no-history" }, env));
    // The lowest priority, the machine busy.
    ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(program.processId()), 19), 0);
    loadTheMachine();

    // Pad 1 (V) holds ii: D F A.
    const auto [on, off] = hold("v");
    const std::vector<Bytes> chord = { { 0x90, 62, 100 }, { 0x90, 65, 100 }, { 0x90, 69, 100 } };
    EXPECT_EQ(on, chord) << on.size() << " note-ons: the chord was played again";
    EXPECT_EQ(off.size(), 3u);

    // Return auditions the selected chord (I) once, until it is let go.
    const auto [auditioned, ended] = hold("Return");
    EXPECT_EQ(auditioned.size(), 3u) << "the audition sounded again";
    EXPECT_EQ(ended.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Repeat, HeldKey, testing::Values(true, false), [](const testing::TestParamInfo<bool>& info) {
        return info.param ? "Detectable" : "Timestamps";
    });
