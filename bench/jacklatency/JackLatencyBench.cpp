// End-to-end latency of a pad hit on the JACK server that JACK_DEFAULT_SERVER names: a controller
// port sends hits to the engine with the real remapper, whose chords a synthesiser port records;
// a second recording port is connected straight to the controller, in the same run and cycles.
// The time of a message is its send (jack_get_time()) to the frame it reaches the recorder at,
// on the server's clock: what the synthesiser hears. Prints p50/p99 of both and the difference,
// then one line "server jackd|pipewire quantum N through p50 X p99 Y direct p50 X p99 Y ms";
// exits 1 when either differs by more than 0.3 ms.
//
//   JACK_DEFAULT_SERVER=name build/bench/pallomex_jacklatency [hits]
//   pw-jack build/bench/pallomex_jacklatency [hits]      (on PipeWire's JACK)
#include "JackMidiSink.h"
#include "JackMidiSource.h"
#include "JackTestServer.h"
#include "key/KeyState.h"
#include "midi/MidiEngine.h"
#include "pad/midi/MidiRemapper.h"

#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <thread>

namespace {

struct Figures {
    double p50, p99;
};

Figures figures(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) { return samples[static_cast<std::size_t>(q * (samples.size() - 1))]; };
    return { at(0.50), at(0.99) };
}

Chord seventh(unsigned int root)
{
    Chord chord;
    for (unsigned int degree : { root, root + 2, root + 4, root + 6 })
        chord.addScaleValue(degree);
    return chord;
}

} // namespace

int main(int argc, char** argv)
{
    const int hits = argc > 1 ? std::atoi(argv[1]) : 2000;
    JackMidiSource controller("MPD Latency");
    JackMidiSink synth("FLUID Latency"), direct("direct Latency");
    if (!JackTestServer::connect(controller.fullName(), direct.fullName())) {
        std::cerr << "cannot connect the direct path" << std::endl;
        return 2;
    }
    KeyState::INSTANCE()->key(0);
    MidiEngine engine;
    std::ostringstream report;
    std::streambuf* old = std::cout.rdbuf(report.rdbuf());
    engine.initialize();
    std::cout.rdbuf(old);
    MidiRemapper remapper(engine);
    remapper.initialize();
    for (unsigned int pad = 0; pad < 16; ++pad) {
        Chord chord = seventh(pad % 7 + 1);
        remapper.setPadChord(pad, chord);
    }
    engine.addListener(&remapper.listener());
    if (!synth.warmUp(controller)) {
        std::cerr << "no path through the engine:\n" << report.str();
        return 2;
    }
    direct.clear();

    std::vector<double> viaProgram, viaDirect;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pause(500, 6000);
    int lost = 0;
    const int xruns = JackTestServer::xruns();
    for (int hit = 0; hit < hits; ++hit) {
        // A random pause: hits land at every phase of the cycle.
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        // Each pad hit and released before the next: a chord note another pad holds is not
        // sent again.
        const unsigned char note = static_cast<unsigned char>(36 + (hit / 2) % 16);
        const unsigned char status = hit % 2 == 0 ? 0x90 : 0x80;
        const jack_time_t sent = jack_get_time();
        controller.send({ status, note, 100 });
        const bool arrived = direct.waitForCount(1, std::chrono::milliseconds(1000))
            && synth.waitForCount(4, std::chrono::milliseconds(1000));
        const auto d = direct.messages();
        const auto p = synth.messages();
        direct.clear();
        synth.clear();
        if (!arrived || d.size() != 1 || p.size() != 4) {
            ++lost;
            continue;
        }
        viaDirect.push_back((static_cast<double>(direct.microsecondsAt(d[0].frame)) - sent) / 1000);
        viaProgram.push_back((static_cast<double>(synth.microsecondsAt(p[3].frame)) - sent) / 1000);
    }
    engine.closeInput();
    if (viaDirect.empty()) {
        std::cerr << "nothing measured" << std::endl;
        return 2;
    }
    const Figures program = figures(viaProgram), straight = figures(viaDirect);
    const double d50 = program.p50 - straight.p50, d99 = program.p99 - straight.p99;
    const bool met = d50 <= 0.3 && d99 <= 0.3;
    std::printf("hits %zu measured, %d incomplete, %d late server cycles\n", viaDirect.size(), lost,
        JackTestServer::xruns() - xruns);
    std::printf("%-28s %8s %8s\n", "path (ms)", "p50", "p99");
    std::printf("%-28s %8.3f %8.3f\n", "direct connection", straight.p50, straight.p99);
    std::printf("%-28s %8.3f %8.3f\n", "through the engine", program.p50, program.p99);
    std::printf("%-28s %8.3f %8.3f   target <= 0.300 each: %s\n", "difference", d50, d99,
        met ? "met" : "NOT MET");
    // One line for the server and cycle length of this run, to set runs on jackd and PipeWire
    // side by side.
    std::printf("server %s quantum %u through p50 %.3f p99 %.3f direct p50 %.3f p99 %.3f ms\n",
        JackTestServer::kind().c_str(), JackTestServer::bufferSize(), program.p50, program.p99,
        straight.p50, straight.p99);
    return met ? 0 : 1;
}
