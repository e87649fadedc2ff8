#pragma once

// The real program without a display (--no-gui), on the test's JACK server, for the tests that
// drive it as a small board would: a home of its own, no DISPLAY, no WAYLAND_DISPLAY and no
// preloaded GL driver, its console read line by line.

#include "../AppTestSupport.h"
#include "JackMidiSink.h"
#include "JackMidiSource.h"
#include "JackTestServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace headless {

// The event loop a QProcess's pipes want.
inline void application()
{
    static int argc = 1;
    static char name[] = "pallomex-test";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
}

using apptest::waitUntil;

// The test's environment with no display at all and a home of the run's own (config/, data/).
inline QProcessEnvironment environment(const QString& home)
{
    QProcessEnvironment env = apptest::programEnvironment(home);
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    // The ASan run preloads Mesa's driver for the tests that draw: not into this program.
    env.remove("LD_PRELOAD");
    env.remove("NSM_URL");
    return env;
}

// Notes a synthesiser still sounds after everything it heard.
inline int stillSounding(const std::vector<JackMidiSink::Message>& messages)
{
    std::map<int, int> on;
    for (const JackMidiSink::Message& m : messages) {
        if (m.bytes.size() < 3 || (m.bytes[0] & 0xE0) != 0x80)
            continue;
        const int key = (m.bytes[0] & 0x0F) * 128 + m.bytes[1];
        on[key] = (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0 ? on[key] + 1 : 0;
    }
    int sounding = 0;
    for (const auto& [key, count] : on)
        sounding += count > 0 ? 1 : 0;
    return sounding;
}

// One run of the program as built, from the repository root, its console kept.
class Program {
public:
    Program() { application(); }
    ~Program() { kill(); }

    bool start(const QStringList& args, const QProcessEnvironment& env)
    {
        _output.clear();
        _process.setProcessEnvironment(env);
        _process.setWorkingDirectory(QStringLiteral(PALLOMEX_ROOT));
        _process.setProcessChannelMode(QProcess::SeparateChannels);
        _process.setReadChannel(QProcess::StandardOutput);
        _process.start(QStringLiteral(PALLOMEX_BUILD_DIR "/pallomex"), args);
        return _process.waitForStarted(5000);
    }
    bool running() const { return _process.state() == QProcess::Running; }
    qint64 pid() const { return _process.processId(); }
    // The console so far (standard output and standard error, each in order).
    QString output()
    {
        _output += QString::fromUtf8(_process.readAllStandardOutput());
        _errors += QString::fromUtf8(_process.readAllStandardError());
        return _output;
    }
    QString errors()
    {
        output();
        return _errors;
    }
    // Waits (bounded) until the console has said text.
    bool waitForOutput(const QString& text, int timeoutMs = 20000)
    {
        return waitUntil([&] { return output().contains(text) || !running(); }, timeoutMs)
            && output().contains(text);
    }
    // Sends a signal that does not end it (SIGUSR1).
    bool signal(int signal)
    {
        return ::kill(static_cast<pid_t>(_process.processId()), signal) == 0;
    }
    // Sends the signal and waits for the end; the exit code, -1 when it did not end normally.
    int stop(int signal, int timeoutMs = 15000)
    {
        ::kill(static_cast<pid_t>(_process.processId()), signal);
        return finish(timeoutMs);
    }
    int finish(int timeoutMs = 15000)
    {
        const bool ended = waitUntil([&] { return !running(); }, timeoutMs);
        output();
        if (!ended)
            return -1;
        return _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1;
    }
    // The shared objects the process has mapped (/proc/PID/maps).
    QString maps() const
    {
        QFile file(QStringLiteral("/proc/%1/maps").arg(_process.processId()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    void kill()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(3000);
        }
    }

private:
    QProcess _process;
    QString _output;
    QString _errors;
};

// A test with a controller named like a pad controller and a synthesiser named like FluidSynth
// on the test server, and a home of its own.
class OnJack : public testing::Test {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_THREAD__)
        // The test process runs JACK's threads before it starts the program, and
        // ThreadSanitizer cannot follow a fork of a threaded process (the child dies at its first
        // thread). The program's own threads are the other builds' to run here.
        GTEST_SKIP() << "a program started from a threaded test cannot fork under ThreadSanitizer";
#endif
        PALLOMEX_REQUIRE_JACK();
        ASSERT_TRUE(home.isValid());
        env = environment(home.path());
    }
    // Once the program's output is on the synthesiser: the path through it warmed up.
    void playing()
    {
        ASSERT_TRUE(waitUntil(
            [&] {
                return !JackTestServer::connections(synth->fullName()).empty()
                    || !program.running();
            },
            20000))
            << program.output().toStdString();
        ASSERT_TRUE(program.running()) << program.output().toStdString();
        ASSERT_TRUE(synth->warmUp(controller));
    }

    QTemporaryDir home;
    QProcessEnvironment env;
    JackMidiSource controller { "MPD Pads" };
    // Replaced when a test lets it go and another come.
    std::unique_ptr<JackMidiSink> synth = std::make_unique<JackMidiSink>("FLUID Synth");
    Program program;
};

} // namespace headless
