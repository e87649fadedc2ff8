// Where the notes of a style land, in frames, on real JACK ports: for each period size a JACK
// server of the bench's own (dummy driver, 48 kHz), a stand-in controller hitting a pad and a
// synthesiser recording the frame of every note the engine and the remapper send it.
//   onset error: a strum-up of four notes, 25 ms apart, hit again and again; the largest
//     distance of note k's frame from the first note's plus round(k x 1200);
//   drift: an arpeggio (arp-up, 1/8 at 120, 12000 frames a step) held for 256 steps; the
//     largest distance of step k's frame from the first step's plus round(k x 12000).
// Target: at most 1 frame at every period.
//
//   build/bench/pallomex_styles [periods...]     (64 128 1024 2048 unless given)
#include "JackMidiSink.h"
#include "JackMidiSource.h"
#include "JackPrivateServer.h"
#include "JackTestServer.h"
#include "key/KeyState.h"
#include "midi/MidiEngine.h"
#include "pad/midi/MidiRemapper.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::vector<JackMidiSink::Message> noteOns(const std::vector<JackMidiSink::Message>& heard)
{
    std::vector<JackMidiSink::Message> ons;
    for (const JackMidiSink::Message& m : heard)
        if (m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2] > 0)
            ons.push_back(m);
    return ons;
}

bool waitOns(JackMidiSink& synth, std::size_t count, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (noteOns(synth.messages()).size() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

long distance(std::uint32_t frame, std::uint32_t first, double expected)
{
    return std::labs(static_cast<std::int32_t>(frame - first) - std::lround(expected));
}

// Whether frame first + expected lies in frames no cycle of the server covered (a late cycle made
// its count jump): what was due there comes at the next cycle's first frame, or is lost.
bool skipped(JackMidiSink& synth, std::uint32_t first, double expected)
{
    const std::uint32_t due = first + static_cast<std::uint32_t>(std::lround(expected));
    for (const JackMidiSink::Span& span : synth.skipped())
        if (static_cast<std::int32_t>(due - span.first) >= 0
            && static_cast<std::int32_t>(due - span.end) < 0)
            return true;
    return false;
}

// One period's rows; false when the server or the path did not come up.
bool measure(unsigned int period, int strums, int steps)
{
    JackPrivateServer server(period);
    if (!server.running()) {
        std::fprintf(
            stderr, "period %u: jackd did not start: %s\n", period, server.output().c_str());
        return false;
    }
    setenv("JACK_DEFAULT_SERVER", server.name().c_str(), 1);
    const int late = JackTestServer::xruns();
    bool ok = true;
    {
        JackMidiSource controller("MPD Styles");
        JackMidiSink synth("FLUID Styles");
        MidiEngine engine;
        engine.initialize();
        MidiRemapper remapper(engine);
        remapper.initialize();
        engine.addListener(&remapper.listener());
        Chord chord;
        for (unsigned int degree : { 1u, 3u, 5u, 7u })
            chord.addScaleValue(degree);
        remapper.setPadChord(0, chord);
        if (!synth.warmUp(controller)) {
            std::fprintf(stderr, "period %u: nothing passes through the engine\n", period);
            return false;
        }

        PlaySettings strum;
        strum.style = PlaySettings::Style::STRUM_UP;
        remapper.play().settings(strum);
        remapper.sync();
        long onset = 0;
        int measured = 0, unjudged = 0;
        for (int i = 0; i < strums; ++i) {
            synth.clear();
            controller.send({ 0x90, 36, 100 });
            controller.send({ 0x80, 36, 0 });
            if (!waitOns(synth, 4, 5s) || !synth.waitForCount(8)) {
                ok = false;
                continue;
            }
            const std::vector<JackMidiSink::Message> ons = noteOns(synth.messages());
            for (std::size_t k = 1; k < 4; ++k) {
                if (skipped(synth, ons[0].frame, k * 1200.0)) {
                    ++unjudged;
                    continue;
                }
                onset = std::max(onset, distance(ons[k].frame, ons[0].frame, k * 1200.0));
            }
            ++measured;
        }
        std::printf("style strum-up step 25 notes 4 period %u onset-error max %ld frames"
                    " (%d strums; %d notes due in frames the server skipped, not judged)\n",
            period, onset, measured, unjudged);

        PlaySettings arp;
        arp.style = PlaySettings::Style::ARP_UP;
        remapper.play().settings(arp);
        remapper.play().tempo(12000);
        remapper.sync();
        synth.clear();
        controller.send({ 0x90, 36, 100 });
        const bool all = waitOns(
            synth, static_cast<std::size_t>(steps) + 1, std::chrono::seconds(steps / 4 + 30));
        controller.send({ 0x80, 36, 0 });
        const std::vector<JackMidiSink::Message> ons = noteOns(synth.messages());
        // Each note against the step nearest to it: a note a late server cycle lost leaves a gap
        // rather than shifting every step after it.
        long drift = 0;
        long last = 0, missing = 0, moved = 0;
        for (std::size_t i = 1; i < ons.size(); ++i) {
            const long k
                = std::lround(static_cast<std::int32_t>(ons[i].frame - ons[0].frame) / 12000.0);
            if (k > steps)
                break;
            if (skipped(synth, ons[0].frame, k * 12000.0))
                ++moved;
            else
                drift = std::max(drift, distance(ons[i].frame, ons[0].frame, k * 12000.0));
            missing += k - last - 1;
            last = k;
        }
        std::printf("style arp-up rate 1/8 tempo 120 steps %ld period %u drift max %ld frames"
                    " (%ld steps not heard, %ld due in frames the server skipped)\n",
            last, period, drift, missing, moved);
        std::printf("period %u: %d late server cycles, %zu spans of frames skipped\n", period,
            JackTestServer::xruns() - late, synth.skipped().size());
        std::fflush(stdout);
        ok = ok && all && onset <= 1 && drift <= 1;
        engine.closeInput();
    }
    JackTestServer::closeWatcher();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<unsigned int> periods;
    for (int i = 1; i < argc; ++i)
        periods.push_back(static_cast<unsigned int>(std::atoi(argv[i])));
    if (periods.empty())
        periods = { 64, 128, 1024, 2048 };
    KeyState::INSTANCE()->key(0);
    const char* shared = std::getenv("JACK_DEFAULT_SERVER");
    const std::string restore = shared ? shared : "";
    bool ok = true;
    for (unsigned int period : periods)
        ok = measure(period, 50, 256) && ok;
    setenv("JACK_DEFAULT_SERVER", restore.c_str(), 1);
    std::printf("target: every error and drift at most 1 frame: %s\n", ok ? "met" : "NOT met");
    return ok ? 0 : 1;
}
