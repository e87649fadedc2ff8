/*
 * Checks how the learned chord statistics are kept as text: the exact lines written, the snapshot
 * read back, and the result and reason given when the file is missing, malformed, of a later
 * version, replaced by a folder or impossible to write. Each fixture test works on a path in its
 * own temporary folder. One sample snapshot and its text form a matching pair: they prove the
 * round trip, and they also serve as known content that a failed read or write must leave
 * unchanged. The default path is tested without the fixture, as it depends only on environment
 * variables.
 */
#include "stat/HistoryFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A folder of its own per test, removed after it.
class HistoryFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the six X's in place with the name it made.
        char name[] = "/tmp/pallomex-history-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
        // The inner folder is not made here, so the first write has to create it.
        path = (dir / "pallomex" / "history.txt").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // A file that cannot be opened gives an empty string, the same as an empty file.
    static std::string contents(const fs::path& file)
    {
        std::ifstream in(file);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Replaces whatever the file held, so one test can put several texts in turn. The folder comes
    // first because a stream does not create it, and the unnamed stream is closed at the end of
    // its statement, before anything reads the file.
    void put(const std::string& text)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << text;
    }

    fs::path dir;
    std::string path;
};

PadStatistics::Snapshot sample()
{
    PadStatistics::Snapshot snapshot;
    // The index is 7 * next + from, counted from 0: 7 * 3 + 0 = 21 is the fourth count of the line
    // "from 1".
    snapshot.transitions[7 * 3 + 0] = 12; // I -> IV
    // From 4 to 1, with the largest count 32 bits can hold; one more is refused as too large
    // further down.
    snapshot.transitions[7 * 0 + 3] = 4294967295u;
    // Here the next root is the last term, unlike above: 49 * 4 + 7 * 0 + 3 = 199 is the fourth
    // count of the line "after 5 1".
    snapshot.learned.pairs[49 * 4 + 7 * 0 + 3] = 5; // V I -> IV
    // Roots are 0 to 6 in memory and 1 to 7 in the file, and a break is written as a bar, which
    // gives "5 1 4 | 7".
    snapshot.learned.history = { 4, 0, 3, LearnedModel::BREAK, 6 };
    return snapshot;
}

// All seven "from" lines are written even when their counts are zero, while "after" appears only
// for the one pair that has a count.
const char* const SAMPLE_TEXT = "pallomex history 1\n"
                                "# What the chord suggestions learned. Degrees 1 to 7; counts of "
                                "the next root 1 to 7.\n"
                                "from 1 0 0 0 12 0 0 0\n"
                                "from 2 0 0 0 0 0 0 0\n"
                                "from 3 0 0 0 0 0 0 0\n"
                                "from 4 4294967295 0 0 0 0 0 0\n"
                                "from 5 0 0 0 0 0 0 0\n"
                                "from 6 0 0 0 0 0 0 0\n"
                                "from 7 0 0 0 0 0 0 0\n"
                                "after 5 1 0 0 0 5 0 0 0\n"
                                "recent 5 1 4 | 7\n";

} // namespace

TEST_F(HistoryFileTest, WritesTheDocumentedTextAndReadsItBack)
{
    HistoryFile file(path);
    std::string reason;
    ASSERT_TRUE(file.write(sample(), reason)) << reason;
    EXPECT_EQ(contents(path), SAMPLE_TEXT);
    // The text goes through a temporary file beside the real one, which must be gone after a
    // successful write.
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    PadStatistics::Snapshot read;
    ASSERT_EQ(file.read(read, reason), HistoryFile::Read::LOADED) << reason;
    EXPECT_EQ(read.transitions, sample().transitions);
    EXPECT_EQ(read.learned.pairs, sample().learned.pairs);
    EXPECT_EQ(read.learned.history, sample().learned.history);
}

TEST_F(HistoryFileTest, NoFileIsNothingLearned)
{
    // Starts filled, so that a read which cleared the snapshot would show.
    PadStatistics::Snapshot read = sample();
    std::string reason;
    EXPECT_EQ(HistoryFile(path).read(read, reason), HistoryFile::Read::MISSING);
    EXPECT_EQ(read.learned.history, sample().learned.history) << "left as it was";
}

TEST_F(HistoryFileTest, ABadFileIsRefusedWholeWithItsLine)
{
    const std::string fromLines = "from 1 0 0 0 0 0 0 0\nfrom 2 0 0 0 0 0 0 0\n"
                                  "from 3 0 0 0 0 0 0 0\nfrom 4 0 0 0 0 0 0 0\n"
                                  "from 5 0 0 0 0 0 0 0\nfrom 6 0 0 0 0 0 0 0\n"
                                  "from 7 0 0 0 0 0 0 0\n";
    const std::string head = "pallomex history 1\n";
    struct Case {
        // The reason is only the beginning of the expected message. Faults of something absent,
        // such as a missing degree, have no line number to give.
        const char* name;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        { "empty", "", "the file is empty" },
        { "another file", "<PadController>\n", "line 1: not a history file" },
        { "version 0", "pallomex history 0\n", "line 1: not a history file" },
        { "count not a number", head + "from 1 0 0 0 x 0 0 0\n", "line 2: bad count \"x\"" },
        { "negative count", head + "from 1 0 0 0 -1 0 0 0\n", "line 2: bad count \"-1\"" },
        { "count too large", head + "from 1 4294967296 0 0 0 0 0 0\n", "line 2: bad count" },
        { "six counts", head + "from 1 0 0 0 0 0 0\n", "line 2: \"from\" takes" },
        { "degree 8", head + "from 8 0 0 0 0 0 0 0\n", "line 2: \"from\" takes" },
        { "a degree twice", head + "from 1 0 0 0 0 0 0 0\nfrom 1 0 0 0 0 0 0 0\n",
            "line 3: degree 1 given twice" },
        { "a degree missing", head + "from 1 0 0 0 0 0 0 0\nrecent\n", "no counts from degree 2" },
        { "no recent", head + fromLines, "no \"recent\" entry" },
        { "bad recent root", head + fromLines + "recent 1 9\n", "line 9: bad recent root \"9\"" },
        { "a pair twice", head + fromLines + "after 1 2 0 0 0 0 0 0 1\nafter 1 2 0 0 0 0 0 0 1\n",
            "line 10: the pair 1 2 given twice" },
        { "unknown entry", head + fromLines + "recent\nvoicings 3\n", "line 10: unknown entry" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.text);
        // Filled afresh for each case, so any value taken from the bad text before the fault was
        // found would show as a difference.
        PadStatistics::Snapshot read = sample();
        std::string reason;
        EXPECT_EQ(HistoryFile(path).read(read, reason), HistoryFile::Read::BAD);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        EXPECT_EQ(read.transitions, sample().transitions) << "a partial load";
    }
    // The loop runs to HISTORY inclusive and so adds one root too many. The roots alternate 2, 1,
    // 2 so that no two neighbours are equal and the length is the only thing to object to.
    std::string tooLong = head + fromLines + "recent";
    for (unsigned int i = 0; i <= LearnedModel::HISTORY; ++i)
        tooLong += i % 2 ? " 1" : " 2";
    put(tooLong + "\n");
    PadStatistics::Snapshot read;
    std::string reason;
    EXPECT_EQ(HistoryFile(path).read(read, reason), HistoryFile::Read::BAD);
}

TEST_F(HistoryFileTest, ALaterVersionIsLeftAlone)
{
    // The second line is no valid entry of version 1, so the version must be judged before the
    // rest is parsed.
    put("pallomex history 2\nwhatever comes later\n");
    PadStatistics::Snapshot read;
    std::string reason;
    EXPECT_EQ(HistoryFile(path).read(read, reason), HistoryFile::Read::NEWER);
    EXPECT_NE(reason.find("file version 2"), std::string::npos) << reason;
}

TEST_F(HistoryFileTest, AFolderInItsPlaceCannotBeReadAndMovesAsideWithoutOverwriting)
{
    fs::create_directories(path);
    PadStatistics::Snapshot read;
    std::string reason;
    EXPECT_EQ(HistoryFile(path).read(read, reason), HistoryFile::Read::BAD);
    EXPECT_NE(reason.find("Is a directory"), std::string::npos) << reason;
    // An earlier bad file keeps its name.
    std::ofstream(path + ".bad") << "earlier";
    // The plain ".bad" name is taken, so the next one tried carries a 2, and the name used is
    // returned.
    EXPECT_EQ(HistoryFile(path).moveAside(reason), path + ".2.bad");
    EXPECT_TRUE(fs::is_directory(path + ".2.bad"));
    EXPECT_EQ(contents(path + ".bad"), "earlier");
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(HistoryFileTest, AFailedWriteLeavesTheOldFileAsItWas)
{
    HistoryFile file(path);
    std::string reason;
    ASSERT_TRUE(file.write(sample(), reason)) << reason;
    // The temporary file cannot be made: a folder holds its name.
    fs::create_directories(path + ".tmp");
    // An empty snapshot, so its text would differ from the sample's if any of it reached the real
    // file.
    EXPECT_FALSE(file.write(PadStatistics::Snapshot(), reason));
    EXPECT_NE(reason.find("history.txt.tmp cannot be made"), std::string::npos) << reason;
    EXPECT_EQ(contents(path), SAMPLE_TEXT);
    // A folder that cannot be made: a file holds its name.
    const std::string blocked = (dir / "file").string();
    // A plain file cannot be a parent folder, so creating the folders below it fails whatever the
    // user's rights.
    std::ofstream(blocked) << "x";
    EXPECT_FALSE(HistoryFile(blocked + "/pallomex/history.txt").write(sample(), reason));
    EXPECT_NE(reason.find("cannot be made"), std::string::npos) << reason;
}

TEST(HistoryFilePath, FollowsXdgDataHome)
{
    const char* saved = std::getenv("XDG_DATA_HOME");
    // A copy, because the pointer from getenv may no longer be good once setenv changes the
    // variable.
    const std::string keep = saved ? saved : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(HistoryFile::defaultPath(), "/data/home/pallomex/history.txt");
    ::setenv("XDG_DATA_HOME", "relative", 1);
    ::setenv("HOME", "/home/player", 1);
    // A relative XDG_DATA_HOME is ignored, as the XDG rules ask, and the path falls back to
    // .local/share under HOME.
    EXPECT_EQ(HistoryFile::defaultPath(), "/home/player/.local/share/pallomex/history.txt");
    ::setenv("HOME", home.c_str(), 1);
    // Unset and empty are different states, so a variable that was not there is removed again for
    // the tests that follow in this process.
    if (saved)
        ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}
