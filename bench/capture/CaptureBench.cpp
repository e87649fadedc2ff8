// Writing the largest record the program keeps: 60 minutes and 1,000,000 messages (a chord of
// four notes every 32 ms with a controller move, a marker at each hit, a tempo change every 30 s
// and now and then a system exclusive message) saved whole as one Standard MIDI File, and what the
// record holds in memory. Targets: the write under 1 s, the record at most 64 MB.
//
//   build/bench/pallomex_capture_bench [runs]
#include "capture/CaptureRecord.h"
#include "capture/SmfWriter.h"
#include "util/file/TextFile.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const double RATE = 48000.0;
const char* const LABELS[] = { "I", "IV", "V 7", "vi", "ii 7", "iii", "bVII", "I 7" };

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// An hour of playing, as the output sends it: message times in order.
void fill(CaptureRecord& record)
{
    const std::uint64_t hour = static_cast<std::uint64_t>(3600 * RATE);
    // The product is 1555.2 and truncates to 1555 frames. The hour's 172,800,000 frames then hold
    // about 111,126 hits, and at nine messages each that comes to just over a million.
    const std::uint64_t step = static_cast<std::uint64_t>(0.0324 * RATE);
    std::uint64_t tempoAt = 0;
    unsigned int hit = 0;
    // Both limits are tested once per hit, so a hit that has begun adds its releases too, even if
    // the count passes the limit midway.
    for (std::uint64_t t = 0; record.end() < CaptureRecord::MAX_MESSAGES && t < hour; t += step) {
        const unsigned char root = static_cast<unsigned char>(48 + hit % 12);
        record.mark(t, LABELS[hit % 8]);
        for (unsigned char i = 0; i < 4; ++i) {
            const unsigned char on[3] = { 0x90, static_cast<unsigned char>(root + 4 * i), 100 };
            // The offsets within a hit must rise and stay below the step to keep message times in
            // order: notes at 0 to 144 frames, the controller at 300, releases at 960 to 990, the
            // system exclusive at 1200, the next hit at 1555.
            record.add(t + i * 48, on, 3);
        }
        const unsigned char cc[3] = { 0xB0, 1, static_cast<unsigned char>(hit % 128) };
        record.add(t + 300, cc, 3);
        for (unsigned char i = 0; i < 4; ++i) {
            const unsigned char off[3] = { 0x80, static_cast<unsigned char>(root + 4 * i), 0 };
            record.add(t + 960 + i * 10, off, 3);
        }
        if (hit % 1000 == 999) {
            const unsigned char sysex[8] = { 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0x02, 0x03, 0xF7 };
            record.add(t + 1200, sysex, sizeof sysex);
        }
        // The due time advances by a fixed 1,440,000 frames from its own last value, not from t,
        // so lateness does not add up. The second change, for example, falls on hit 927 at frame
        // 1,441,485.
        if (t >= tempoAt) {
            record.tempo(t, hit % 2 == 0 ? 96.0 : 132.0, false);
            tempoAt += static_cast<std::uint64_t>(30 * RATE);
        }
        ++hit;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and becomes one run, so the medians below have at least
    // one sample.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string path = "/tmp/pallomex-capture-bench-" + std::to_string(getpid()) + ".mid";
    std::vector<double> fills, writes;
    std::size_t memory = 0, bytes = 0, messages = 0;
    double minutes = 0;
    for (int run = 0; run < runs; ++run) {
        malloc_trim(0);
        // The record and file bytes of an earlier run were freed at the end of its loop pass, so
        // they are not in this baseline.
        const std::size_t before = heapInUse();
        Clock::time_point start = Clock::now();
        auto record = std::make_unique<CaptureRecord>(RATE);
        fill(*record);
        fills.push_back(since(start));
        // Taken before the file is built, so that its bytes do not count as the record's; the
        // largest run is kept.
        memory = std::max(memory, heapInUse() - before + sizeof(CaptureRecord));
        messages = record->end() - record->begin();
        minutes
            = static_cast<double>(record->time(record->end() - 1) - record->time(record->begin()))
            / RATE / 60.0;

        // The write time covers both building the bytes in memory and writing them to disk.
        start = Clock::now();
        const CaptureRecord::Take& first = record->takes().front();
        // The end index is one past the last message, hence the time of end() - 1 as the take's
        // end.
        const SmfWriter::File file = SmfWriter::write(*record,
            { first.start, record->begin(), record->end(), record->time(record->end() - 1) });
        std::string reason;
        if (!TextFile(path).write(file.bytes, reason)) {
            std::fprintf(stderr, "the file was not written: %s\n", reason.c_str());
            return 1;
        }
        writes.push_back(since(start));
        bytes = file.bytes.size();
    }
    ::unlink(path.c_str());
    std::sort(fills.begin(), fills.end());
    std::sort(writes.begin(), writes.end());
    // With an even number of runs this is the upper of the two middle values: index 2 of 4.
    const double write = writes[writes.size() / 2];
    const double megabytes = memory / 1048576.0;
    std::printf("record of %zu messages over %.1f minutes, %zu bytes of file, median of %d runs\n",
        messages, minutes, bytes, runs);
    std::printf("filling the record (the GUI's drain)  %.3f s\n", fills[fills.size() / 2]);
    std::printf("writing it as one file                %.3f s (target under 1 s: %s)\n", write,
        write < 1.0 ? "yes" : "NO");
    std::printf("memory the record holds               %.1f MB (target at most 64 MB: %s)\n",
        megabytes, megabytes <= 64.0 ? "yes" : "NO");
    // The exit status lets a script see a missed target; fill time has no part in it.
    return write < 1.0 && megabytes <= 64.0 ? 0 : 1;
}
