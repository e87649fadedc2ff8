// When the history file is written: within a few seconds of a change even while changes keep
// coming (a player who never pauses), and not again when nothing changed.
#include "app/core/HistoryKeeper.h"

#include "../AppTestSupport.h"
#include "stat/PadStatistics.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The file's inode: every write renames a new file into place.
ino_t inodeOf(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

TEST(HistoryKeeper, WritesWithinTheDelayWhileChangesKeepComingAndNotWhenNothingChanged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("pallomex/history.txt").toStdString();
    PadStatistics statistics;
    HistoryKeeper keeper(statistics, true, path);
    EXPECT_TRUE(keeper.load().isEmpty());

    // A change every 400 ms, as hits drained frame after frame would tell it.
    PadStatistics::Snapshot counts;
    QElapsedTimer clock;
    clock.start();
    qint64 writtenAt = -1;
    for (std::uint32_t n = 1; clock.elapsed() < HistoryKeeper::WRITE_DELAY_MS + 1500; ++n) {
        counts.transitions[7 * 3 + 0] = n;
        statistics.restore(counts);
        apptest::waitUntil(
            [&] {
                if (writtenAt < 0 && inodeOf(path) != 0)
                    writtenAt = clock.elapsed();
                return false;
            },
            400);
    }
    ASSERT_GE(writtenAt, 0) << "never written while the changes kept coming";
    EXPECT_LE(writtenAt, HistoryKeeper::WRITE_DELAY_MS + 600);

    keeper.save();
    PadStatistics::Snapshot saved;
    std::string reason;
    ASSERT_EQ(HistoryFile(path).read(saved, reason), HistoryFile::Read::LOADED) << reason;
    EXPECT_EQ(saved.transitions, statistics.transitions()) << "the quit's write is the last state";
    const ino_t last = inodeOf(path);
    keeper.save();
    EXPECT_EQ(inodeOf(path), last) << "written again with nothing changed";
}
