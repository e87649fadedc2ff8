/*
 * Checks in which order resource files are looked for, what is returned or reported when one is
 * missing, and how an unreadable font is passed over. Each test gets fresh scratch folders, one
 * for data and one as the current folder, and places files there to compete with the source tree's
 * own. The environment variable and the current folder belong to the whole process, so the fixture
 * clears the one and restores the other around every test.
 */
#include "util/ResourceLocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A data folder, a current folder of its own and a clean environment for each case; the test
// program itself lives in the build tree, so the source tree is searched too.
class ResourceLocatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp puts the name it chose in place of the X's.
        char pattern[] = "/tmp/pallomex-locator.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        _scratch = pattern;
        _data = _scratch / "data";
        _current = _scratch / "current";
        fs::create_directories(_data);
        fs::create_directories(_current);
        // Kept before the change, so that TearDown can go back.
        _previous = fs::current_path();
        fs::current_path(_current);
        ::unsetenv(ResourceLocator::DATA_DIR_VARIABLE);
    }

    void TearDown() override
    {
        // Left first, so the process does not stay in a folder that is about to be removed.
        fs::current_path(_previous);
        ::unsetenv(ResourceLocator::DATA_DIR_VARIABLE);
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code error;
        fs::remove_all(_scratch, error);
    }

    static void write(const fs::path& file, const std::string& content)
    {
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the content is written
        // before the locator looks.
        std::ofstream(file) << content;
    }

    fs::path _scratch;
    fs::path _data;
    fs::path _current;
    fs::path _previous;
};

const fs::path SOURCE = PALLOMEX_ROOT;

} // namespace

TEST_F(ResourceLocatorTest, foldersRunFromTheDataFolderToTheCurrentOne)
{
    std::vector<fs::path> folders = ResourceLocator::folders();
    // Asserted rather than expected, since the lines below index the list.
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0].filename(), "pallomex");
    EXPECT_EQ(folders[0].parent_path().filename(), "share");
    EXPECT_EQ(folders[1], SOURCE);
    EXPECT_EQ(folders[2], _current);

    ::setenv(ResourceLocator::DATA_DIR_VARIABLE, (_data.string() + "/").c_str(), 1);
    // Asked again after the variable changed: the list now has four entries, the variable's folder
    // ahead of the former three.
    folders = ResourceLocator::folders();
    ASSERT_EQ(folders.size(), 4u);
    EXPECT_EQ(folders[0], _data) << "the variable comes first, without its trailing slash";
    EXPECT_EQ(folders[3], _current);

    // Started from the source tree, its folder is named once.
    fs::current_path(SOURCE);
    ::unsetenv(ResourceLocator::DATA_DIR_VARIABLE);
    // Two are left: the share folder and the source tree, which is now the current folder as well.
    EXPECT_EQ(ResourceLocator::folders().size(), 2u);
}

TEST_F(ResourceLocatorTest, theFirstFolderThatHoldsTheNameWins)
{
    // Bits, so that one case can place both copies: DATA | CURRENT is 3.
    enum Where { DATA = 1, CURRENT = 2 };
    struct Case {
        const char* name;
        int placed; // where the case writes the file besides the source tree's own copies
        bool dataDirSet;
        const char* expected; // "data", "source", "current" or "" for none
    };
    // The names under res/pads.svg and fonts also exist in the source tree, which ranks between
    // the data and the current folder. So a copy in the current folder loses there, while
    // only-here.txt, which the source tree lacks, is found in it. A copy in the data folder counts
    // only while the variable is set: without it only-here.txt is not found at all.
    const Case cases[] = {
        { "res/pads.svg", DATA, true, "data" },
        { "res/pads.svg", DATA | CURRENT, true, "data" },
        { "res/pads.svg", CURRENT, true, "source" },
        { "res/pads.svg", DATA, false, "source" },
        { "fonts/FreeSans.ttf", DATA, true, "data" },
        { "fonts/FreeSans.ttf", CURRENT, false, "source" },
        { "res/only-here.txt", CURRENT, true, "current" },
        { "res/only-here.txt", DATA | CURRENT, true, "data" },
        { "res/only-here.txt", DATA, false, "" },
        { "res/nowhere.txt", 0, true, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " placed " + std::to_string(c.placed) + " expected "
            + c.expected);
        // The cases share the folders, so earlier copies must go: the data copy of the second case
        // would otherwise win in the third, which expects the source tree's.
        std::error_code error;
        fs::remove_all(_data / "res", error);
        fs::remove_all(_data / "fonts", error);
        fs::remove_all(_current / "res", error);
        // A font must be one FreeType reads: a copy of the real one.
        const bool font = std::string(c.name) == ResourceLocator::FONT;
        if (c.placed & DATA && font) {
            fs::create_directories((_data / c.name).parent_path());
            fs::copy_file(SOURCE / c.name, _data / c.name, fs::copy_options::overwrite_existing);
        } else if (c.placed & DATA)
            write(_data / c.name, "data");
        if (c.placed & CURRENT)
            write(_current / c.name, "current");
        if (c.dataDirSet)
            ::setenv(ResourceLocator::DATA_DIR_VARIABLE, _data.c_str(), 1);
        else
            ::unsetenv(ResourceLocator::DATA_DIR_VARIABLE);

        // The case's word becomes a full path, and stays empty where nothing should be found.
        const std::string expected = std::string(c.expected) == "data" ? (_data / c.name).string()
            : std::string(c.expected) == "source"                      ? (SOURCE / c.name).string()
            : std::string(c.expected) == "current" ? (_current / c.name).string()
                                                   : std::string();
        EXPECT_EQ(ResourceLocator::find(c.name), expected);
        // Where find() gives an empty string, path() hands back the name it was given:
        // res/nowhere.txt comes back unchanged.
        EXPECT_EQ(ResourceLocator::path(c.name), expected.empty() ? c.name : expected);
    }
}

TEST_F(ResourceLocatorTest, absoluteNamesAreTakenAsTheyAre)
{
    write(_data / "image.png", "x");
    EXPECT_EQ(
        ResourceLocator::find((_data / "image.png").string()), (_data / "image.png").string());
    // A missing absolute name gives an empty string from find(), but path() still returns it as
    // given.
    EXPECT_EQ(ResourceLocator::find((_data / "missing.png").string()), "");
    EXPECT_EQ(
        ResourceLocator::path((_data / "missing.png").string()), (_data / "missing.png").string());
    // A folder of the name is no file.
    fs::create_directories(_current / "res" / "pallomex.png");
    EXPECT_EQ(ResourceLocator::find("res/pallomex.png"), (SOURCE / "res/pallomex.png").string());
}

TEST_F(ResourceLocatorTest, notFoundNamesTheFileAndEveryFolder)
{
    ::setenv(ResourceLocator::DATA_DIR_VARIABLE, _data.c_str(), 1);
    const std::string splash = ResourceLocator::notFound("splash image", "res/pallomex.png");
    // Searching backwards from position 0 can only match at the start, so this tests the prefix.
    EXPECT_EQ(splash.rfind("Cannot find the splash image \"res/pallomex.png\"; looked in: ", 0), 0u)
        << splash;
    // Each search starts where the last folder was found, so the message must name the folders in
    // the order they are searched.
    size_t at = 0;
    for (const fs::path& folder : ResourceLocator::folders()) {
        const size_t next = splash.find(folder.string(), at);
        ASSERT_NE(next, std::string::npos) << folder << " in " << splash;
        at = next;
    }
    // The system's fonts are mentioned for a font alone, not for an image.
    EXPECT_EQ(splash.find("fontconfig"), std::string::npos);
    const std::string font = ResourceLocator::notFound("font", ResourceLocator::FONT);
    EXPECT_NE(font.find("and for the system's FreeSans through fontconfig."), std::string::npos)
        << font;
}

TEST_F(ResourceLocatorTest, fontReadyOpensTheFontItFinds)
{
    // The variable is unset here, so the source tree's font is opened, and success must print
    // nothing.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ResourceLocator::fontReady(ResourceLocator::FONT));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // A font FreeType cannot read (a truncated one) is passed over as a missing one is: the
    // next folder's, or the system's, and one line that says so.
    std::ifstream real(SOURCE / ResourceLocator::FONT, std::ios::binary);
    // The first 4096 bytes keep the real file's beginning but cut off the rest.
    std::string head(4096, '\0');
    real.read(head.data(), static_cast<std::streamsize>(head.size()));
    write(_data / ResourceLocator::FONT, head);
    ::setenv(ResourceLocator::DATA_DIR_VARIABLE, _data.c_str(), 1);
    EXPECT_EQ(ResourceLocator::unreadableFonts(ResourceLocator::FONT),
        std::vector<std::string> { (_data / ResourceLocator::FONT).string() });
    // The data folder ranks first, yet its broken copy is skipped for the source tree's.
    EXPECT_EQ(
        ResourceLocator::find(ResourceLocator::FONT), (SOURCE / ResourceLocator::FONT).string());
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ResourceLocator::fontReady(ResourceLocator::FONT));
    const std::string said = testing::internal::GetCapturedStderr();
    // The match stops before FreeType's error number, which is left open.
    EXPECT_EQ(said.rfind("Cannot read the font \"" + (_data / ResourceLocator::FONT).string()
                      + "\" (FreeType error ",
                  0),
        0u)
        << said;
    EXPECT_NE(said.find("; using \"" + (SOURCE / ResourceLocator::FONT).string() + "\" instead.\n"),
        std::string::npos)
        << said;
    // One newline means the failure and the replacement are told in a single line.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    testing::internal::CaptureStderr();
    // With no such font in any folder the answer is false, and the output must contain the same
    // text notFound() builds under the current environment.
    EXPECT_FALSE(ResourceLocator::fontReady("fonts/Missing.ttf"));
    const std::string missing = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        missing.find(ResourceLocator::notFound("font", "fonts/Missing.ttf")), std::string::npos)
        << missing;
}
