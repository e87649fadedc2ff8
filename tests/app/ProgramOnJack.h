#pragma once

// The real program on the test's JACK server, for tests that drive it as a player would: a home
// of its own (settings and what it learns), a controller port named like a pad controller and a
// recorder named like a synthesiser, up to its main window and its ports.

#include "AppTestSupport.h"
#include "JackMidiSink.h"
#include "JackMidiSource.h"
#include "JackTestServer.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace apptest {

class ProgramOnJack : public testing::Test {
protected:
    void SetUp() override
    {
        PALLOMEX_REQUIRE_JACK();
        PALLOMEX_REQUIRE_TOOLS("xdotool");
        if (JackTestServer::alsaSequencerPresent())
            GTEST_SKIP() << "the ALSA sequencer opens here, so the program does not use JACK";
        ASSERT_TRUE(home.isValid());
    }
    void TearDown() override
    {
        if (program.state() == QProcess::Running) {
            program.kill();
            program.waitForFinished(3000);
        }
    }
    // Starts it and waits for its main window (titled as it is, "*" or not) and its ports.
    void start(const QStringList& args, const QProcessEnvironment& env)
    {
        ASSERT_TRUE(startProgram(program, args, env));
        ASSERT_TRUE(waitUntil(
            [&] {
                window = windowsTitled(program, QStringLiteral("Chord Pallomex\\*?"));
                return !window.isEmpty() || program.state() != QProcess::Running;
            },
            30000));
        ASSERT_FALSE(window.isEmpty()) << "no main window";
        window = window.section('\n', 0, 0);
        ASSERT_TRUE(waitUntil(
            [&] { return !JackTestServer::connections(synth.fullName()).empty(); }, 10000));
        ASSERT_TRUE(synth.warmUp(controller));
    }
    void start(const QStringList& args) { start(args, programEnvironment(home.path())); }
    // Keys typed at that window (empty: at whatever window has the X focus now).
    void type(const QString& on, const QString& keys)
    {
        if (!on.isEmpty())
            xdotool({ "windowfocus", "--sync", on });
        xdotool({ "key", "--delay", "60", keys });
    }
    // Note-ons the synthesiser heard since the last call.
    std::size_t noteOns()
    {
        waitUntil([] { return false; }, 400);
        std::size_t count = 0;
        for (const JackMidiSink::Message& m : synth.take())
            count += m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0;
        return count;
    }

    QTemporaryDir home;
    JackMidiSource controller { "MPD Pads" };
    JackMidiSink synth { "FLUID Synth" };
    QProcess program;
    QString window;
};

} // namespace apptest
