// The program without a screen on a running JACK server (JACK_DEFAULT_SERVER): its CPU share
// over some seconds at rest and with one pad held, with a controller and a synthesiser on its
// ports; then the time from a session manager's /nsm/client/open to the program's answer, with
// a full pad set (sixteen chords) and a state file in the session's folder, over several runs;
// with a display (DISPLAY set) the same for the program with its window (hidden, as a session
// opens it). Each run in a home of its own.
//   pallomex_headless [seconds [runs]]        (10 and 10 by default)
//   PALLOMEX_PROGRAM=path                     another build of the program
#include "EventWait.h"
#include "JackMidiSink.h"
#include "JackMidiSource.h"
#include "JackTestServer.h"
#include "NsmStandIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

QString programPath()
{
    const char* other = std::getenv("PALLOMEX_PROGRAM");
    return other && *other ? QString::fromUtf8(other)
                           : QStringLiteral(PALLOMEX_BUILD_DIR "/pallomex");
}

QProcessEnvironment environment(const QString& home, bool display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!display) {
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
    }
    env.remove("NSM_URL");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    return env;
}

bool start(QProcess& program, const QStringList& args, const QProcessEnvironment& env)
{
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QStringLiteral(PALLOMEX_ROOT));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(programPath(), args);
    return program.waitForStarted(5000);
}

void stop(QProcess& program)
{
    if (program.state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    if (!program.waitForFinished(15000)) {
        program.kill();
        program.waitForFinished(3000);
    }
}

// CPU time of the process so far, in seconds (user and system, every thread).
double cpuSeconds(qint64 pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name, which may hold spaces, in brackets.
    std::istringstream rest(all.substr(all.rfind(')') + 2));
    std::string field;
    double utime = 0;
    double stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stod(field);
        if (i == 15)
            stime = std::stod(field);
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The program's CPU share over seconds of wall time, the events turning meanwhile.
double share(QProcess& program, int seconds)
{
    const double before = cpuSeconds(program.processId());
    QElapsedTimer wall;
    wall.start();
    waitWithEvents([&] { return wall.elapsed() >= seconds * 1000; }, seconds * 1000 + 1000);
    const double after = cpuSeconds(program.processId());
    return (after - before) / (static_cast<double>(wall.elapsed()) / 1000.0);
}

const char* verdict(double value, double target)
{
    return value <= target ? "met" : "NOT met";
}

bool measureCpu(int seconds)
{
    QTemporaryDir home;
    JackMidiSource controller("MPD Bench");
    JackMidiSink synth("FLUID Bench");
    QProcess program;
    if (!start(program, { "--no-gui", "--starter" }, environment(home.path(), false))
        || !waitWithEvents(
            [&] { return !JackTestServer::connections(synth.fullName()).empty(); }, 20000)
        || !synth.warmUp(controller)) {
        std::cerr << "the program did not come up on JACK" << std::endl;
        stop(program);
        return false;
    }
    // Start-up's own work is not rest.
    waitWithEvents([] { return false; }, 3000);
    const double rest = share(program, seconds);
    controller.send({ 0x90, 36, 100 });
    waitWithEvents([] { return false; }, 500);
    const double held = share(program, seconds);
    controller.send({ 0x80, 36, 0 });
    waitWithEvents([] { return false; }, 300);
    synth.take();
    stop(program);
    std::printf("headless at rest:        %.4f of a core  (target 0.005: %s)\n", rest,
        verdict(rest, 0.005));
    std::printf(
        "headless, one pad held:  %.4f of a core  (target 0.02: %s)\n", held, verdict(held, 0.02));
    return true;
}

// A session folder with a full pad set and its state, as a save leaves it.
bool prepareSession(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    QFile::remove(path + "/pads.xml");
    if (!QFile::copy(QStringLiteral(PALLOMEX_ROOT "/res/starter.xml"), path + "/pads.xml"))
        return false;
    QSettings state(path + "/state.conf", QSettings::IniFormat);
    state.setValue("music/key", 2);
    state.setValue("midi/voiceLeading", true);
    state.sync();
    return state.status() == QSettings::NoError;
}

// Milliseconds from the open to the answer, one run; negative when it failed.
double openToReply(bool window)
{
    QTemporaryDir home;
    const QString path = home.path() + "/session/Chord Pallomex.nBNCH";
    if (!prepareSession(path))
        return -1;
    NsmStandIn manager;
    QProcessEnvironment env = environment(home.path(), window);
    env.insert("NSM_URL", QString::fromStdString(manager.url()));
    QProcess program;
    QStringList args { "--starter" };
    if (!window)
        args.prepend("--no-gui");
    if (!start(program, args, env) || !manager.waitFor("/nsm/server/announce", 30000)) {
        stop(program);
        return -1;
    }
    const std::size_t from = manager.count();
    manager.open(path.toStdString(), "Chord Pallomex", "Chord Pallomex.nBNCH");
    NsmStandIn::Message answer;
    const bool answered = manager.waitFor("/reply", 30000, &answer, from);
    const auto sent = manager.sent();
    stop(program);
    if (!answered || answer.args.size() != 2 || answer.args[1] != "Loaded")
        return -1;
    return std::chrono::duration<double, std::milli>(answer.at - sent).count();
}

bool measureOpen(int runs, bool window)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = openToReply(window);
        if (ms < 0) {
            std::cerr << "run " << i << ": no answer to the open" << std::endl;
            return false;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("%s open to reply, full pad set: median %.1f ms, max %.1f ms over %d runs  "
                "(target 200 ms: %s)\n",
        window ? "windowed" : "headless", times[times.size() / 2], times.back(), runs,
        verdict(times.back(), 200));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 10;
    if (!JackTestServer::running()) {
        std::cerr << "no JACK server runs (set JACK_DEFAULT_SERVER)" << std::endl;
        return 1;
    }
    std::ifstream loadavg("/proc/loadavg");
    std::string load;
    loadavg >> load;
    std::printf("load %s, %ld cores\n", load.c_str(), sysconf(_SC_NPROCESSORS_ONLN));
    bool ok = measureCpu(seconds) && measureOpen(runs, false);
    if (ok && std::getenv("DISPLAY"))
        ok = measureOpen(runs, true);
    return ok ? 0 : 1;
}
