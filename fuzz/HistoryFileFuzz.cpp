// The history file's reader on arbitrary bytes: it never crashes, and whatever it takes is a
// state the statistics restore, which writes back to text that reads as the same state.
#include "stat/HistoryFile.h"
#include "stat/PadStatistics.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    PadStatistics::Snapshot snapshot;
    std::string reason;
    if (HistoryFile::parse(text, snapshot, reason) != HistoryFile::Read::LOADED)
        return 0;
    PadStatistics statistics;
    if (!statistics.restore(snapshot))
        std::abort();
    PadStatistics::Snapshot again;
    if (HistoryFile::parse(HistoryFile::format(snapshot), again, reason)
            != HistoryFile::Read::LOADED
        || again.transitions != snapshot.transitions
        || again.learned.pairs != snapshot.learned.pairs
        || again.learned.history != snapshot.learned.history)
        std::abort();
    return 0;
}
