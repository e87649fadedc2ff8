// The soak's driver, on the JACK server that JACK_DEFAULT_SERVER names: a controller port ("MPD
// Soak") and a synthesiser port ("FLUID Soak") for the program to connect to by name, with the
// reference forwarder connected from the one to a recorder of its own beside it (JACK mixes what
// several outputs send to one input into one cycle's buffer, which a flood overfills). It sends pad
// hits, releases and numbered pass-through messages at three rates and counts what each path
// delivers: lost and doubled numbers, notes left sounding once every pad is released. The program's
// output is channel 1, the forwarder's channel 16. Also the program's memory (VmRSS) before and
// after.
//
//   pallomex_soak PID_FILE FORWARDER_CLIENT HITS_SLOW HITS_FAST HITS_FULL
// PID_FILE holds the program's process id once it has started (it starts after "ready").
// Prints one row a rate and exits 1 when a target is missed, 2 when it cannot run.
#include "JackTestServer.h"
#include "SoakRecorder.h"
#include "SoakSource.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

// What one path delivered of a phase.
struct Path {
    std::vector<int> seen;
    std::map<int, int> sounding;
    long messages = 0;
    // The last number seen: messages carry it modulo 2^14 and arrive in order.
    long last = -1;

    void saw(int low)
    {
        long n = (last < 0 ? 0 : last & ~0x3FFFL) | low;
        if (last >= 0 && n < last - 8192)
            n += 0x4000;
        else if (last >= 0 && n > last + 8192)
            n -= 0x4000;
        if (n >= 0 && n < static_cast<long>(seen.size()))
            ++seen[n];
        last = n;
    }

    int lost() const
    {
        int n = 0;
        for (int s : seen)
            n += s == 0 ? 1 : 0;
        return n;
    }
    int doubled() const
    {
        int n = 0;
        for (int s : seen)
            n += s > 1 ? s - 1 : 0;
        return n;
    }
    // Runs of consecutive lost numbers, and the longest: a late cycle loses a cycle's worth in
    // one run, a path that drops single messages many short ones.
    int lossRuns(int* longest) const
    {
        int runs = 0, run = 0;
        *longest = 0;
        for (int s : seen) {
            run = s == 0 ? run + 1 : 0;
            runs += run == 1 ? 1 : 0;
            *longest = run > *longest ? run : *longest;
        }
        return runs;
    }
    // The first number of each run of lost ones, and of each doubled one, as "lost 120+15".
    std::string where() const
    {
        std::string text;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            if (seen[i] == 0 && (i == 0 || seen[i - 1] != 0)) {
                std::size_t end = i;
                while (end < seen.size() && seen[end] == 0)
                    ++end;
                text += " lost " + std::to_string(i) + "+" + std::to_string(end - i);
            } else if (seen[i] > 1) {
                text += " doubled " + std::to_string(i);
            }
        }
        return text;
    }
    int hanging() const
    {
        int n = 0;
        for (const auto& [note, count] : sounding)
            n += count != 0 ? 1 : 0;
        return n;
    }
};

// One line of /proc/PID/status in KiB ("VmRSS:", "RssAnon:", "RssFile:"), -1 when missing.
long statusKiB(int pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (status >> word)
        if (word == field) {
            long kib = 0;
            status >> kib;
            return kib;
        }
    return -1;
}

class Soak {
public:
    Soak()
        : _controller("MPD Soak")
        , _synth("FLUID Soak", false)
        , _reference("reference Soak", true)
    {
    }

    SoakSource& controller() { return _controller; }
    SoakRecorder& synth() { return _synth; }
    SoakRecorder& reference() { return _reference; }

    // Sends hits at the rate (0: as fast as the sender goes), then an end marker; counts until
    // both paths have passed the marker or nothing came for ten seconds.
    void phase(int phaseId, int hits, double rate, Path& program, Path& reference)
    {
        program = Path {};
        reference = Path {};
        program.seen.assign(hits, 0);
        reference.seen.assign(hits, 0);
        const auto start = Clock::now();
        for (int hit = 0; hit < hits; ++hit) {
            if (rate > 0) {
                const auto due = start
                    + std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double>(hit / rate));
                std::this_thread::sleep_until(due);
            }
            const unsigned char note = static_cast<unsigned char>(36 + hit % 16);
            const bool sent
                = _controller.send({ 0x90, note, static_cast<unsigned char>(1 + hit % 127) })
                && _controller.send({ 0xA0, static_cast<unsigned char>((hit >> 7) & 0x7F),
                    static_cast<unsigned char>(hit & 0x7F) })
                && _controller.send({ 0x80, note, 64 });
            if (!sent) {
                std::fprintf(stderr, "soak: the controller port stalled at hit %d: %s\n", hit,
                    _controller.why().c_str());
                std::exit(2);
            }
            if (hit % 256 == 0)
                collect(program, reference);
        }
        _controller.send({ 0xB1, 102, static_cast<unsigned char>(phaseId) });
        bool programDone = false, referenceDone = false;
        auto quiet = Clock::now();
        while (
            (!programDone || !referenceDone) && Clock::now() - quiet < std::chrono::seconds(10)) {
            const long before = program.messages + reference.messages;
            collect(program, reference, phaseId, &programDone, &referenceDone);
            if (program.messages + reference.messages != before)
                quiet = Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

private:
    void collect(Path& program, Path& reference, int phaseId = -1, bool* programDone = nullptr,
        bool* referenceDone = nullptr)
    {
        _taken.clear();
        _synth.take(_taken);
        _reference.take(_taken);
        for (const SoakRecorder::Message& m : _taken) {
            if (m.bytes.empty())
                continue;
            const unsigned char status = m.bytes[0];
            const bool fromReference = m.reference;
            Path& path = fromReference ? reference : program;
            ++path.messages;
            const unsigned char kind = status & 0xF0;
            if (m.bytes.size() == 3 && kind == 0xA0) {
                path.saw(m.bytes[1] << 7 | m.bytes[2]);
            } else if (m.bytes.size() == 3 && (kind == 0x90 || kind == 0x80)) {
                path.sounding[m.bytes[1]] += kind == 0x90 && m.bytes[2] != 0 ? 1 : -1;
            } else if (m.bytes.size() == 3 && kind == 0xB0 && m.bytes[1] == 102
                && m.bytes[2] == phaseId) {
                (fromReference ? *referenceDone : *programDone) = true;
            }
        }
    }

    SoakSource _controller;
    SoakRecorder _synth;
    SoakRecorder _reference;
    std::vector<SoakRecorder::Message> _taken;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: pallomex_soak PID FORWARDER SLOW FAST FULL\n");
        return 2;
    }
    const std::string pidFile = argv[1];
    const std::string forwarder = argv[2];
    const int counts[3] = { std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]) };
    const double rates[3] = { 200, 2000, 0 };
    const char* names[3] = { "~200 hits/s", "~2000 hits/s", "full rate" };

    Soak soak;
    std::printf("ready\n");
    std::fflush(stdout);
    // The program connects by name when it starts; the forwarder is connected here.
    bool connected = false;
    for (int i = 0; i < 600 && !connected; ++i) {
        JackTestServer::connect(soak.controller().fullName(), forwarder + ":in");
        JackTestServer::connect(forwarder + ":out", soak.reference().fullName());
        connected = !JackTestServer::connections(soak.synth().fullName()).empty()
            && !JackTestServer::connections(soak.reference().fullName()).empty()
            && JackTestServer::connections(soak.controller().fullName()).size() >= 2;
        if (!connected)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!connected) {
        std::fprintf(stderr, "soak: the program or the forwarder never connected\n");
        return 2;
    }
    Path program, reference;
    // A warm-up, so that the memory baseline is taken once caches are filled: long enough for the
    // window's keys to have loaded both pad sets through the File dialog once (its first opening
    // maps in code and caches that stay, which is not growth).
    soak.phase(100, 30000, 2000, program, reference);
    int pid = 0;
    std::ifstream(pidFile) >> pid;
    const long rssBefore = statusKiB(pid, "VmRSS:");
    const long anonBefore = statusKiB(pid, "RssAnon:");
    const int xruns = JackTestServer::xruns();
    bool met = true;
    long total = 0;
    std::printf("%-14s %8s | %-22s | %-22s | %s\n", "rate", "hits", "reference lost/doubled",
        "program lost/doubled", "left sounding ref/prog");
    // SOAK_CALM_ONLY: losses are compared only in a row whose server cycles were all on time. A
    // late cycle drops whatever the server could not deliver, to either path, and a short row
    // is too small for the two counts to mean anything then; doubles, notes left sounding and
    // memory are judged always.
    const bool calmOnly = std::getenv("SOAK_CALM_ONLY") != nullptr;
    for (int p = 0; p < 3; ++p) {
        const auto start = Clock::now();
        const int lateBefore = JackTestServer::xruns();
        soak.phase(p, counts[p], rates[p], program, reference);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const int late = JackTestServer::xruns() - lateBefore;
        total += counts[p];
        const bool lossMet
            = program.lost() <= reference.lost() && (reference.lost() > 0 || program.lost() == 0);
        const bool lossJudged = !calmOnly || late == 0;
        const bool rowMet = (lossMet || !lossJudged) && program.doubled() <= reference.doubled()
            && program.hanging() == 0;
        met = met && rowMet;
        std::printf("%-14s %8d | %10d / %-9d | %10d / %-9d | %4d / %-4d %s (%.0f hits/s, %d late "
                    "cycles)\n",
            names[p], counts[p], reference.lost(), reference.doubled(), program.lost(),
            program.doubled(), reference.hanging(), program.hanging(),
            !rowMet ? "NOT MET" : (lossMet ? "met" : "losses not judged"), counts[p] / seconds,
            late);
        if (std::getenv("SOAK_DETAIL") != nullptr) {
            int refLongest = 0, progLongest = 0;
            const int refRuns = reference.lossRuns(&refLongest);
            const int progRuns = program.lossRuns(&progLongest);
            std::printf("    loss runs (longest): reference %d (%d), program %d (%d); recorder "
                        "overflows %zu / %zu\n",
                refRuns, refLongest, progRuns, progLongest, soak.reference().overflows(),
                soak.synth().overflows());
            std::printf("    reference:%s\n    program:%s\n", reference.where().c_str(),
                program.where().c_str());
            // Late cycles as the hit being sent then.
            std::string late;
            for (const auto& at : soak.controller().lateCycles())
                if (at >= start && rates[p] > 0)
                    late += " "
                        + std::to_string(static_cast<long>(
                            std::chrono::duration<double>(at - start).count() * rates[p]));
            std::printf("    late cycles at hit:%s\n", late.c_str());
        }
        std::fflush(stdout);
    }
    const long rssAfter = statusKiB(pid, "VmRSS:");
    const long anonAfter = statusKiB(pid, "RssAnon:");
    const long grown = rssAfter - rssBefore;
    const bool memoryMet = rssBefore > 0 && rssAfter > 0 && grown < 2048;
    met = met && memoryMet;
    std::printf("hits %ld; late server cycles %d; program RSS %ld -> %ld KiB (%+ld KiB, target < "
                "2048): %s; of it anonymous %+ld KiB\n",
        total, JackTestServer::xruns() - xruns, rssBefore, rssAfter, grown,
        memoryMet ? "met" : "NOT MET", anonAfter - anonBefore);
    return met ? 0 : 1;
}
