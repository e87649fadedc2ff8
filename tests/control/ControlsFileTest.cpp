/*
 * Exercises the controls file at three depths: bindings turned to text and back in memory, a table
 * of texts that must load or be refused, and one file taken through its states on disk. The first
 * two use the static format() and parse(), which need no file. The last goes through an object
 * holding a path, where each step starts from what the step before left behind. Throughout,
 * parse() and read() report by return value and fill the caller's bindings and reason.
 */
#include "control/ControlsFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The channel counts from 0 here and from 1 in the file, so 9 is written as channel="10". The
// casts are needed because braces refuse to narrow an unsigned int; they also drop high bits
// silently, so 256 would become 0.
ControlBinding binding(
    ControlCommand command, ControlSource::Type type, unsigned int channel, unsigned int number)
{
    return { { type, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(number) },
        command };
}

} // namespace

// What the program writes is the documented format, byte for byte, and reads back as written.
TEST(ControlsFileTest, writesTheDocumentedFormatAndReadsItBack)
{
    // All three source types appear, with the lowest and highest channel (0 and 15, written as 1
    // and 16) and the highest number, 127.
    const std::vector<ControlBinding> bindings = {
        binding(ControlCommand::KEY_UP, ControlSource::CC, 0, 20),
        binding(ControlCommand::PLAY_SUGGESTED, ControlSource::CC, 0, 64),
        binding(ControlCommand::MODE_NEXT, ControlSource::NOTE, 9, 40),
        binding(ControlCommand::PAD_SET_SELECT, ControlSource::PROGRAM, 15, 127),
    };
    const std::string text = ControlsFile::format(bindings);
    // The whole string is compared, so indentation, attribute order and the final newline all
    // count. The literal split before "/>" is joined by the compiler into one line of the file.
    EXPECT_EQ(text,
        "<controls version=\"1\">\n"
        "    <control command=\"key-up\" type=\"cc\" channel=\"1\" number=\"20\" />\n"
        "    <control command=\"play-suggested\" type=\"cc\" channel=\"1\" number=\"64\" />\n"
        "    <control command=\"mode-next\" type=\"note\" channel=\"10\" number=\"40\" />\n"
        "    <control command=\"pad-set-select\" type=\"program\" channel=\"16\" number=\"127\" "
        "/>\n"
        "</controls>\n");
    std::vector<ControlBinding> read;
    std::string reason;
    ASSERT_EQ(ControlsFile::parse(text, read, reason), ControlsFile::Read::LOADED) << reason;
    // Vector equality also checks the order, so the controls must come back in the sequence they
    // were written.
    EXPECT_EQ(read, bindings);
    // Every command by its id.
    for (auto c = static_cast<unsigned int>(ControlCommand::KEY_UP);
         c < static_cast<unsigned int>(ControlCommand::COUNT); ++c) {
        const auto command = static_cast<ControlCommand>(c);
        // Two commands sharing an id would fail here, since the lookup can give back just one of
        // them. The loop relies on the enumerators running without gaps from KEY_UP up to COUNT,
        // which is itself left out.
        EXPECT_EQ(controlCommandOfId(controlCommandInfo(command).id), command);
    }
}

// One bad control refuses the whole file, and the reason says which and why; a later version's
// file is told apart; unknown attributes and comments are let be.
TEST(ControlsFileTest, aBadFileIsRefusedWhole)
{
    struct Case {
        const char* text;
        ControlsFile::Read read;
        // Matched as a part of the reported reason, so an entry can leave out what may vary, such
        // as the position after "at byte".
        const char* reason;
    };
    // Range entries sit just past the limits: channels 0 and 17, numbers -1 and 128. In the last
    // entry the commands differ but type, channel and number agree, which is what makes a
    // duplicate; controls are counted from 1, so the second is blamed.
    const Case cases[] = {
        { "<controls version=\"1\"><control command=\"key-up\" type=\"cc\" channel=\"1\" "
          "number=\"20\" colour=\"red\" /><!-- a note --></controls>",
            ControlsFile::Read::LOADED, "" },
        { "<controls version=\"1\"/>", ControlsFile::Read::LOADED, "" },
        { "", ControlsFile::Read::BAD, "No document element found" },
        { "<controls version=\"1\"><control", ControlsFile::Read::BAD, "at byte" },
        { "<pads version=\"1\"/>", ControlsFile::Read::BAD, "no <controls> element" },
        { "<controls/>", ControlsFile::Read::BAD, "no version" },
        { "<controls version=\"2\"/>", ControlsFile::Read::NEWER, "version 2" },
        { "<controls version=\"1\"><pad/></controls>", ControlsFile::Read::BAD,
            "control 1: <pad> is not a control" },
        { "<controls version=\"1\"><control type=\"cc\" channel=\"1\" number=\"2\"/></controls>",
            ControlsFile::Read::BAD, "control 1: no command" },
        { "<controls version=\"1\"><control command=\"fly\" type=\"cc\" channel=\"1\" "
          "number=\"2\"/></controls>",
            ControlsFile::Read::BAD, "unknown command \"fly\"" },
        { "<controls version=\"1\"><control command=\"panic\" type=\"knob\" channel=\"1\" "
          "number=\"2\"/></controls>",
            ControlsFile::Read::BAD, "type \"knob\" is none of cc, note, program" },
        { "<controls version=\"1\"><control command=\"panic\" type=\"cc\" channel=\"0\" "
          "number=\"2\"/></controls>",
            ControlsFile::Read::BAD, "channel \"0\" is not 1 to 16" },
        { "<controls version=\"1\"><control command=\"panic\" type=\"cc\" channel=\"17\" "
          "number=\"2\"/></controls>",
            ControlsFile::Read::BAD, "channel \"17\" is not 1 to 16" },
        { "<controls version=\"1\"><control command=\"panic\" type=\"cc\" channel=\"1\" "
          "number=\"128\"/></controls>",
            ControlsFile::Read::BAD, "number \"128\" is not 0 to 127" },
        { "<controls version=\"1\"><control command=\"panic\" type=\"cc\" channel=\"1\" "
          "number=\"-1\"/></controls>",
            ControlsFile::Read::BAD, "number \"-1\" is not 0 to 127" },
        { "<controls version=\"1\"><control command=\"tempo\" type=\"note\" channel=\"1\" "
          "number=\"2\"/></controls>",
            ControlsFile::Read::BAD, "tempo cannot be bound to a note" },
        { "<controls version=\"1\"><control command=\"panic\" type=\"cc\" channel=\"1\" "
          "number=\"2\"/><control command=\"latch\" type=\"cc\" channel=\"1\" "
          "number=\"2\"/></controls>",
            ControlsFile::Read::BAD, "control 2: CC 2 on channel 1 is bound twice" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts with a binding found in none of the texts, so clearing or appending before a
        // refusal would show. In the duplicate case, for instance, the valid first control must
        // not be left behind.
        std::vector<ControlBinding> read
            = { binding(ControlCommand::PANIC, ControlSource::CC, 0, 1) };
        const std::vector<ControlBinding> before = read;
        std::string reason;
        EXPECT_EQ(ControlsFile::parse(c.text, read, reason), c.read);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        if (c.read != ControlsFile::Read::LOADED) {
            EXPECT_EQ(read, before) << "a refused file changed the bindings";
        }
    }
}

// On disk: a missing file is no controls; a write replaces the file whole and leaves no
// temporary beside it; a bad file is moved aside.
TEST(ControlsFileTest, onDisk)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The subdirectory does not exist yet, so the first read meets a missing directory as well as
    // a missing file, and the write has to create both.
    const ControlsFile file(dir.filePath("pallomex/controls.xml").toStdString());
    std::vector<ControlBinding> read;
    std::string reason;
    EXPECT_EQ(file.read(read, reason), ControlsFile::Read::MISSING);
    const std::vector<ControlBinding> bindings
        = { binding(ControlCommand::PANIC, ControlSource::NOTE, 3, 99) };
    ASSERT_TRUE(file.write(bindings, reason)) << reason;
    ASSERT_EQ(file.read(read, reason), ControlsFile::Read::LOADED) << reason;
    EXPECT_EQ(read, bindings);
    EXPECT_EQ(QDir(dir.filePath("pallomex")).entryList(QDir::Files),
        QStringList { QStringLiteral("controls.xml") });
    QFile bad(QString::fromStdString(file.path()));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write("<controls version=\"1\"><control command=\"panic\"/></controls>");
    // Closing flushes QFile's buffer; without it the read below could see an empty or partial
    // file.
    bad.close();
    EXPECT_EQ(file.read(read, reason), ControlsFile::Read::BAD);
    EXPECT_EQ(file.moveAside(reason), file.path() + ".bad");
    // MISSING again shows that the bad file was moved and not copied: nothing is left under the
    // original name.
    EXPECT_EQ(file.read(read, reason), ControlsFile::Read::MISSING);
}
