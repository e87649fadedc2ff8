#include "util/file/TextFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class TextFileTest : public testing::Test {
protected:
    TextFileTest()
        : dir(fs::path(testing::TempDir())
            / ("atomic-" + std::to_string(::getpid()) + "-"
                + testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        fs::remove_all(dir);
    }
    ~TextFileTest() override
    {
        std::error_code ignored;
        fs::permissions(dir, fs::perms::owner_all, ignored);
        fs::remove_all(dir, ignored);
    }
    // What the folder holds, by name.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    fs::path dir;
};

} // namespace

// Written whole, the folders made on the way; a second write replaces the first whole.
TEST_F(TextFileTest, writesWholeAndMakesTheFolder)
{
    const fs::path path = dir / "a" / "b" / "take.mid";
    std::string reason;
    ASSERT_TRUE(TextFile(path.string()).write(std::string("MThd\0\0", 6), reason)) << reason;
    EXPECT_EQ(contents(path), std::string("MThd\0\0", 6));
    ASSERT_TRUE(TextFile(path.string()).write("second", reason)) << reason;
    EXPECT_EQ(contents(path), "second");
    EXPECT_EQ(names().size(), 1u);
}

// A disk that fills up while the file is written (here a limit on the file's size) and a folder
// that refuses: each says why, and leaves no part of the new file, and the old one as it was.
TEST_F(TextFileTest, aFailedWriteLeavesNoPartialFile)
{
    fs::create_directories(dir);
    const fs::path path = dir / "take.mid";
    std::string reason;
    ASSERT_TRUE(TextFile(path.string()).write("old", reason));

    rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool written = TextFile(path.string()).write(std::string(5000, 'x'), reason);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_NE(reason.find("take.mid.tmp cannot be written"), std::string::npos) << reason;
    EXPECT_EQ(names(), std::vector<std::string>({ "take.mid" }));
    EXPECT_EQ(contents(path), "old");

    // Where the temporary file would go, a folder stands: it cannot be made.
    fs::create_directories(dir / "blocked.mid.tmp");
    EXPECT_FALSE(TextFile((dir / "blocked.mid").string()).write("new", reason));
    EXPECT_NE(reason.find("blocked.mid.tmp cannot be made"), std::string::npos) << reason;
    fs::remove(dir / "blocked.mid.tmp");
    EXPECT_EQ(names(), std::vector<std::string>({ "take.mid" }));
    // A folder without write permission (root may write anywhere).
    if (::geteuid() != 0) {
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(TextFile((dir / "other.mid").string()).write("new", reason));
        EXPECT_NE(reason.find("other.mid.tmp cannot be made"), std::string::npos) << reason;
        fs::permissions(dir, fs::perms::owner_all);
        EXPECT_EQ(names(), std::vector<std::string>({ "take.mid" }));
    }
}
