/*
 * Checks that pad sets go to XML and come back without loss, and that a load which fails changes
 * no pad and a save which fails keeps the old file. Each test fills a remapper's pads through
 * setPad, passes them through PadSetFile, and compares snapshots of all pads before and after or
 * between two remappers. Files live in a temporary folder made anew for each test, and what load
 * and save print is captured from stdout and compared as well. Output notes also depend on the
 * KeyState singleton, so it is reset before the pads are set.
 */
#include "app/file/PadSetFile.h"

#include "TestKeyState.h"
#include "key/KeyState.h"
#include "midi/MidiEngine.h"
#include "music/Voicings.h"
#include "pad/midi/MidiRemapper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// What is compared of a pad, its derived output notes included, so a pad whose chord is right but
// whose notes were not recomputed counts as different. Voicing and mode have defaults and stand
// last, so the tables below can leave them out for plain chords.
struct PadState {
    int inputNote;
    int octave;
    std::string label;
    std::vector<int> scaleValues;
    std::vector<int> outputNotes;
    Voicing voicing = Voicing::ROOT;
    std::optional<ScaleModeName> mode = std::nullopt;
    bool operator==(const PadState&) const = default;
};

// Copies the values out of every pad, so the result stays as it was while the remapper changes.
// That is what allows a snapshot to be taken before a load and compared after it.
std::vector<PadState> snapshot(MidiRemapper& remapper)
{
    std::vector<PadState> pads;
    for (unsigned int i = 0; i < remapper.padCount(); ++i) {
        const PadData& pad = remapper.padData(i);
        pads.push_back(
            { pad.inputNote(), pad.chord().octave(), pad.chord().label(), pad.chord().scaleValues(),
                pad.outputNotes(), pad.chord().voicing(), pad.chord().mode() });
    }
    return pads;
}

// Edits a copy of the pad and publishes it as a list of one. The list carries no separate id, so
// the copy has to start from padData(id) for the right pad to be replaced.
void setPad(MidiRemapper& remapper, unsigned int id, int inputNote, int octave,
    const std::string& label, const std::vector<unsigned int>& values,
    Voicing voicing = Voicing::ROOT, std::optional<ScaleModeName> mode = std::nullopt)
{
    std::vector<PadData> next { remapper.padData(id) };
    PadData& pad = next.front();
    pad.inputNote(inputNote);
    // Clearing comes first because addScaleValue adds to what the chord holds; without it the old
    // degrees would stay among the new ones.
    pad.chord().clear();
    pad.chord().octave(octave);
    pad.chord().label() = label;
    for (unsigned int v : values)
        pad.chord().addScaleValue(v);
    pad.chord().voicing(voicing);
    pad.chord().mode(mode);
    // Has to follow the last change to the chord and precede the publishing, so that the published
    // output notes belong to the new octave, degrees, voicing and mode.
    pad.update();
    remapper.publishPads(next);
}

// A file that cannot be opened gives an empty array, the same as an empty file, so a caller to
// whom the difference matters has to check for emptiness itself.
QByteArray readFile(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Returns void because the ASSERT macros leave the function with a plain return. A failure
// therefore ends only this helper, not the test that called it.
void writeFile(const QString& name, const std::string& text)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
    ASSERT_EQ(file.write(text.data(), static_cast<qint64>(text.size())),
        static_cast<qint64>(text.size()));
}

// PALLOMEX_TEST_DATA must be a string literal set by the build: it is joined to the rest of the
// path by literal concatenation.
const QString FIXTURE = QStringLiteral(PALLOMEX_TEST_DATA "/padset/small.xml");

class PadSetFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The key state is one object for the whole process, so a key or mode set by an earlier
        // test would otherwise shift the notes computed here. It has to happen before the pads are
        // set.
        resetKeyState();
        ASSERT_TRUE(_dir.isValid());
        _remapper.initialize();
        // Every pad different from the start, so a stray change shows.
        for (unsigned int i = 0; i < _remapper.padCount(); ++i)
            setPad(_remapper, i, 36 + static_cast<int>(i), 2 + static_cast<int>(i % 5),
                "p" + std::to_string(i), { 1 + i % 7, 3 + i % 7 });
    }

    QString path(const QString& name) const { return _dir.filePath(name); }

    // Loads a document from a file and returns what the load printed.
    std::string loadText(const std::string& text, bool expected, MidiRemapper& into)
    {
        // Each call overwrites the same doc.xml, which is why the expected messages can be built
        // from path("doc.xml") by the callers.
        const QString name = path("doc.xml");
        writeFile(name, text);
        ::testing::internal::CaptureStdout();
        // Only the load runs between the start and the end of the capture, so the returned text is
        // the load's own output and nothing else.
        const bool ok = PadSetFile::load(into, name);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, expected) << text;
        return out;
    }

    // Pad 3 as a file loads it into fresh pads: the chord 1 3 5 with these attributes.
    PadData loadedTriad(const std::string& chordAttributes)
    {
        // A remapper of its own keeps the fixture's pads out of the result. The pad is returned by
        // value, so it outlives this local remapper.
        MidiEngine engine;
        MidiRemapper remapper(engine);
        remapper.initialize();
        const std::string doc = std::string(R"(<PadController><Pad id="3" inputNote="39"><Chord )")
            + chordAttributes
            + R"(><ScaleValues><ScaleValue note="1" /><ScaleValue note="3" /><ScaleValue note="5" />)"
            + "</ScaleValues></Chord></Pad></PadController>";
        // The empty string is the expected output: a load that succeeds prints nothing.
        EXPECT_EQ(loadText(doc, true, remapper), "") << chordAttributes;
        return remapper.padData(3);
    }

    // A file whose second record's chord has the attribute at value does not load, says why, and
    // changes no pad, not even the first record's.
    void expectRefused(
        const std::string& attribute, const std::string& value, const std::string& why)
    {
        // Pad 9 comes first in the document and is valid, with a voicing and a mode. If records
        // were applied as they are read, pad 9 would have changed by the time pad 1 is refused,
        // and the two snapshots would differ.
        const std::vector<PadState> before = snapshot(_remapper);
        const std::string doc = std::string(R"(<PadController>)")
            + R"(<Pad id="9" inputNote="60"><Chord octave="4" label="ok" voicing="inv1" mode="Dorian"><ScaleValues><ScaleValue note="1" /><ScaleValue note="3" /></ScaleValues></Chord></Pad>)"
            + R"(<Pad id="1" inputNote="37"><Chord octave="4" label="l" )" + attribute + "=\""
            + value + R"("><ScaleValues><ScaleValue note="1" /></ScaleValues></Chord></Pad>)"
            + "</PadController>";
        const std::string out = loadText(doc, false, _remapper);
        // The whole message is compared, not a part of it. For voicing="inv4" it ends in: pad 1:
        // voicing "inv4" is none of inv1, inv2, inv3, drop2, open.
        EXPECT_EQ(out,
            "Failed to load file: " + path("doc.xml").toStdString() + ": pad 1: " + attribute
                + " \"" + value + "\" " + why + "\n");
        EXPECT_EQ(snapshot(_remapper), before) << attribute << "=" << value;
    }

    // The order of these members matters: the remapper is built from the engine, so the engine
    // must be declared before it, and is then destroyed after it. The folder is removed with its
    // contents when the fixture is destroyed.
    QTemporaryDir _dir;
    MidiEngine _engine;
    MidiRemapper _remapper { _engine };
};

// The pads that small.xml describes, set by hand; this function and that file have to be changed
// together. Every pad is set, so nothing remains of what the remapper held before. The degrees are
// given out of order, the labels hold characters XML must escape and one beyond ASCII, and pad 2
// has an input note off the usual row.
void setFixturePads(MidiRemapper& remapper)
{
    for (unsigned int i = 0; i < remapper.padCount(); ++i)
        setPad(remapper, i, 36 + static_cast<int>(i), 4, "", {});
    setPad(remapper, 0, 36, 4, "I", { 5, 1, 3 });
    setPad(remapper, 1, 37, 3, "ii<7>&\"", { 8, 2, 4, 6 });
    setPad(remapper, 2, 60, 4, "", {});
    setPad(remapper, 15, 51, 8, "V/\xC3\xBC", { 5, 7, 9 });
}

// Pins the written format byte for byte, so a change in indentation, attribute order or escaping
// fails here even if the file would still load.
TEST_F(PadSetFileTest, SavedBytesEqualTheFixture)
{
    setFixturePads(_remapper);
    const QString name = path("small.xml");
    ASSERT_TRUE(PadSetFile::save(_remapper, name));
    const QByteArray expected = readFile(FIXTURE);
    // readFile gives an empty array for a file it cannot open, so this tells a missing fixture
    // apart from a wrong output.
    ASSERT_FALSE(expected.isEmpty()) << "fixture missing";
    EXPECT_EQ(readFile(name).toStdString(), expected.toStdString());
}

// The expected pads are built in a second remapper without any file. The fixture's own pads all
// start with other labels, so equality means that the load replaced every one of them.
TEST_F(PadSetFileTest, FixtureLoadsIntoThePadsItDescribes)
{
    MidiEngine engine;
    MidiRemapper expected(engine);
    expected.initialize();
    setFixturePads(expected);

    ASSERT_TRUE(PadSetFile::load(_remapper, FIXTURE));
    EXPECT_EQ(snapshot(_remapper), snapshot(expected));
    // The degrees were given as 5, 1, 3, yet the notes come out ascending: in C major, octave 4
    // starts at 60, so degrees 1, 3 and 5 are 60, 64 and 67.
    EXPECT_EQ(_remapper.padData(0).outputNotes(), (std::vector<int> { 60, 64, 67 }));
    EXPECT_EQ(_remapper.padData(1).chord().label(), "ii<7>&\"");
}

// Covers input notes from 127 down to 22, octaves 1 to 8, one empty label on pad 3 and one chord
// without degrees on pad 4. The labels hold a tab as well as quotes and angle brackets: an XML
// parser turns a bare tab in an attribute into a space, so it survives only if it is written
// escaped.
TEST_F(PadSetFileTest, EveryPadRoundTripsThroughANonAsciiName)
{
    for (unsigned int i = 0; i < _remapper.padCount(); ++i) {
        std::vector<unsigned int> values;
        for (unsigned int k = 0; k <= i % 6; ++k)
            values.push_back(1 + (i * 3 + k * 5) % 15);
        setPad(_remapper, i, static_cast<int>(127 - i * 7), 1 + static_cast<int>(i % 8),
            i == 3 ? "" : "\xE5\x92\x8C \t<&>\"' " + std::to_string(i),
            i == 4 ? std::vector<unsigned int> {} : values);
    }
    const QString name
        = path(QString::fromUtf8("Akkorde-\xC3\xA4\xC3\xB6\xC3\xBC-\xE5\x92\x8C\xE5\xBC\xA6.xml"));
    ASSERT_TRUE(PadSetFile::save(_remapper, name));
    ASSERT_TRUE(QFileInfo::exists(name));

    MidiEngine engine;
    MidiRemapper fresh(engine);
    fresh.initialize();
    ASSERT_TRUE(PadSetFile::load(fresh, name));
    EXPECT_EQ(snapshot(fresh), snapshot(_remapper));
}

// The comparison is case-sensitive and looks at the end of the name only: "set.XML" becomes
// "set.XML.xml" and "set.xmlx" becomes "set.xmlx.xml".
TEST_F(PadSetFileTest, XmlSuffixIsAppendedUnlessTheNameEndsInLowerCaseXml)
{
    const struct {
        const char* given;
        const char* written;
    } cases[] = { { "set", "set.xml" }, { "set.XML", "set.XML.xml" }, { "set.xml", "set.xml" },
        { "set.xmlx", "set.xmlx.xml" } };
    for (const auto& c : cases) {
        EXPECT_EQ(PadSetFile::withXmlSuffix(c.given), QString(c.written));
        ASSERT_TRUE(PadSetFile::save(_remapper, PadSetFile::withXmlSuffix(path(c.given))));
        EXPECT_TRUE(QFileInfo::exists(path(c.written))) << c.written;
    }
    // Four saves leave three files, because "set" and "set.xml" both end up as set.xml. A
    // temporary file left by a save would raise the count.
    EXPECT_EQ(QDir(_dir.path()).entryList(QDir::Files).size(), 3);
}

TEST_F(PadSetFileTest, AcceptedDocumentsChangeExactlyThePadsTheyName)
{
    // The note for octave 1000000 and degree 1000000 in C major. Octave o starts at 12 * o + 12,
    // and every seven degrees add an octave: 999999 / 7 is 142857 with no remainder, so the degree
    // is a C again, 142857 octaves up. The sum is 12000012 + 1714284 = 13714296, which still fits
    // an int.
    const int HIGH = 12 * 1000000 + 12 + 12 * ((1000000 - 1) / 7);
    const struct {
        const char* what;
        const char* text;
        std::vector<std::pair<unsigned int, PadState>> changed;
    } cases[] = {
        { "only pads 5 and 2", R"(<?xml version="1.0"?>
<PadController>
    <Pad id="5" inputNote="90"><Chord octave="6" label="V"><ScaleValues>
        <ScaleValue note="7" /><ScaleValue note="5" /><ScaleValue note="9" />
    </ScaleValues></Chord></Pad>
    <Pad id="2" inputNote="0"><Chord octave="1" label=""><ScaleValues /></Chord></Pad>
</PadController>)",
            { { 5, { 90, 6, "V", { 5, 7, 9 }, { 91, 95, 98 } } }, { 2, { 0, 1, "", {}, {} } } } },
        // Other names, extra attributes after the positional ones, comments, text between values.
        { "renamed", R"(<!-- a pad set from somewhere else -->
<Set><P a="7" b="50" c="ignored"><C o="3" l="x" z="1"><!-- degrees -->
<V><D n="4" />between<D deg="1" extra="9" /></V><Ignored /></C></P></Set>)",
            { { 7, { 50, 3, "x", { 1, 4 }, { 48, 53 } } } } },
        { "duplicates, the later wins", R"(<PadController>
<Pad id="4" inputNote="70"><Chord octave="2" label="first"><ScaleValues><ScaleValue note="1" /></ScaleValues></Chord></Pad>
<Pad id="4" inputNote="71"><Chord octave="5" label="second"><ScaleValues><ScaleValue note="2" /></ScaleValues></Chord></Pad>
</PadController>)",
            { { 4, { 71, 5, "second", { 2 }, { 74 } } } } },
        // Whole integers, with a sign and blanks around them; absurd but bounded values load.
        { "integers", R"(<PadController>
<Pad id=" 3" inputNote="+40 "><Chord octave="5" label="y"><ScaleValues><ScaleValue note="0002" /></ScaleValues></Chord></Pad>
<Pad id="0" inputNote="41"><Chord octave="1000000" label="high"><ScaleValues><ScaleValue note="1000000" /></ScaleValues></Chord></Pad>
</PadController>)",
            { { 3, { 40, 5, "y", { 2 }, { 74 } } },
                { 0, { 41, 1000000, "high", { 1000000 }, { HIGH } } } } },
        { "no records", "<PadController />", {} },
    };
    // Each document is loaded into fresh pads. The expected state is their snapshot with only the
    // listed pads replaced, so a change to a pad the document does not name fails as well.
    for (const auto& c : cases) {
        MidiEngine engine;
        MidiRemapper remapper(engine);
        remapper.initialize();
        std::vector<PadState> expected = snapshot(remapper);
        for (const auto& [id, pad] : c.changed)
            expected[id] = pad;
        const std::string out = loadText(c.text, true, remapper);
        EXPECT_EQ(out, "") << c.what;
        EXPECT_EQ(snapshot(remapper), expected) << c.what;
    }
}

TEST_F(PadSetFileTest, ABadFileOrRecordChangesNoPad)
{
    // Each document starts with a valid record, so a half-applied load would show.
    const std::string good
        = R"(<Pad id="9" inputNote="60"><Chord octave="4" label="ok"><ScaleValues><ScaleValue note="1" /></ScaleValues></Chord></Pad>)";
    // Puts the record under test second, after the valid one. That is also why a record without an
    // id is reported as "pad record 2": records are counted from 1.
    const auto doc = [&](const std::string& record) {
        return "<PadController>" + good + record + "</PadController>";
    };
    // Builds a whole record whose chord and value are valid by default, so a case spells out only
    // the part it breaks, and the reason found can only come from that part.
    const auto pad
        = [](const std::string& attrs, const std::string& chordAttrs = R"(octave="4" label="l")",
              const std::string& value = R"(note="1")") {
              return "<Pad " + attrs + "><Chord " + chordAttrs + "><ScaleValues><ScaleValue "
                  + value + " /></ScaleValues></Chord></Pad>";
          };
    // One value more than the 1000 a chord may hold.
    std::string values;
    for (int k = 0; k < 1001; ++k)
        values += R"(<ScaleValue note="1" />)";
    // The numeric cases sit close to the limits: octave 1000001 is refused where 1000000 loads
    // above, and -2147483649 is one below the smallest int. The labels that are not UTF-8 cover a
    // byte that never occurs in it, a sequence cut short, an overlong form and an encoded
    // surrogate.
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        { "", "No document element" },
        { "pads: 1 3 5", "No document element" },
        { "<PadController><Pad id=\"1\"></PadController>", "mismatch" },
        { doc(pad(R"(id="16" inputNote="1")")), "pad 16: id \"16\" is outside 0-15" },
        { doc(pad(R"(id="-1" inputNote="1")")), "pad -1: id \"-1\" is outside 0-15" },
        { doc(pad(R"(id="1" inputNote="-5")")), "pad 1: inputNote \"-5\" is negative" },
        { doc(pad(R"(id="1" inputNote="1")", R"(octave="0" label="l")")),
            "pad 1: octave \"0\" is below 1" },
        { doc(pad(R"(id="1" inputNote="1")", R"(octave="four" label="l")")),
            "pad 1: octave \"four\" is not a number" },
        { doc(pad(R"(id="1" inputNote="1")", R"(octave="5th" label="l")")),
            "pad 1: octave \"5th\" is not a number" },
        { doc(pad(R"(id="1" inputNote="1")", R"(octave="" label="l")")),
            "pad 1: octave \"\" is not a number" },
        { doc(pad(R"(id="one" inputNote="1")")), "pad \"one\": id \"one\" is not a number" },
        { doc(pad(R"(id="1" inputNote="+40 and more")")),
            "pad 1: inputNote \"+40 and more\" is not a number" },
        { doc(pad(R"(id="1" inputNote="1")", R"(octave="1000001" label="l")")),
            "pad 1: octave \"1000001\" is above" },
        { doc(pad(R"(id="1" inputNote="1")", R"(octave="4" label="l")", R"(note="0")")),
            "pad 1: note \"0\" is below 1" },
        { doc(pad(R"(id="1" inputNote="1")", R"(octave="4" label="l")", R"(note="-3")")),
            "pad 1: note \"-3\" is below 1" },
        { doc(pad(R"(id="1" inputNote="1")", R"(octave="4" label="l")", R"(note="x")")),
            "pad 1: note \"x\" is not a number" },
        { doc(pad(R"(id="1" inputNote="1")", R"(octave="4" label="l")", R"(note="2000000")")),
            "pad 1: note \"2000000\" is above" },
        { doc(pad(R"(id="1" inputNote="99999999999")")),
            "pad 1: inputNote \"99999999999\" does not fit an int" },
        { doc(pad(R"(id="1" inputNote="1")", R"(octave="-2147483649" label="l")")),
            "pad 1: octave \"-2147483649\" does not fit an int" },
        { doc(pad(R"(id="1")")), "pad 1: no input note" },
        { doc(pad("")), "pad record 2: no id" },
        { doc(pad(R"(id="1" inputNote="1")", R"(octave="4")")), "pad 1: no label" },
        { doc(pad(R"(id="1" inputNote="1")", "octave=\"4\" label=\"ii\xF8\"")),
            "pad 1: label is not valid UTF-8" },
        { doc(pad(R"(id="1" inputNote="1")", "octave=\"4\" label=\"\xE2\x82\"")),
            "label is not valid UTF-8" },
        { doc(pad(R"(id="1" inputNote="1")", "octave=\"4\" label=\"\xC0\xAF\"")),
            "label is not valid UTF-8" },
        { doc(pad(R"(id="1" inputNote="1")", "octave=\"4\" label=\"\xED\xA0\x80\"")),
            "label is not valid UTF-8" },
        { doc(pad(R"(id="1" inputNote="1")", "")), "pad 1: no octave" },
        { doc(pad(R"(id="1" inputNote="1")", R"(octave="4" label="l")", "")),
            "pad 1: no scale value" },
        { doc(R"(<Pad id="1" inputNote="1" />)"), "pad 1: no chord" },
        { doc(R"(<Pad id="1" inputNote="1">text<Chord octave="4" label="l"><V /></Chord></Pad>)"),
            "pad 1: chord is not an element" },
        { doc(R"(<Pad id="1" inputNote="1"><Chord octave="4" label="l" /></Pad>)"),
            "pad 1: no scale value list" },
        { doc(R"(<Pad id="1" inputNote="1"><Chord octave="4" label="l"><![CDATA[1]]></Chord></Pad>)"),
            "pad 1: scale value list is not an element" },
        { doc(R"(<Pad id="1" inputNote="1"><Chord octave="4" label="l"><V>)" + values
              + "</V></Chord></Pad>"),
            "pad 1: more than 1000 scale values" },
    };
    // Taken once for all cases: since none of them may change a pad, the same snapshot holds
    // throughout the loop.
    const std::vector<PadState> before = snapshot(_remapper);
    const QString name = path("doc.xml");
    for (const auto& c : cases) {
        const std::string out = loadText(c.text, false, _remapper);
        // One line: the file, then what is wrong.
        EXPECT_EQ(out.rfind("Failed to load file: " + name.toStdString() + ": ", 0), 0u) << out;
        EXPECT_NE(out.find(c.reason), std::string::npos) << out;
        // The first newline is the last character, so the message is exactly one line, even where
        // the reason comes from the XML parser.
        EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
        EXPECT_EQ(snapshot(_remapper), before) << c.text;
    }
    // The line of the bad value as a player reads it.
    EXPECT_EQ(loadText(doc(pad(R"(id="1" inputNote="37")", R"(octave="four" label="ii")")), false,
                  _remapper),
        "Failed to load file: " + name.toStdString()
            + ": pad 1: octave \"four\" is not a number\n");
}

// The file is saved and then removed, so the name was a good one and only the absence is tested.
// This message has its own wording, without the "Failed to load file" prefix.
TEST_F(PadSetFileTest, AVanishedFileChangesNoPad)
{
    const std::vector<PadState> before = snapshot(_remapper);
    const QString name = path("gone.xml");
    ASSERT_TRUE(PadSetFile::save(_remapper, name));
    ASSERT_TRUE(QFile::remove(name));
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(PadSetFile::load(_remapper, name));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "No such file: " + name.toStdString() + "\n");
    EXPECT_EQ(snapshot(_remapper), before);
}

TEST_F(PadSetFileTest, AFailedSaveIsReportedAndLeavesTheOldFile)
{
    // The temporary file's name (the target's plus a suffix) exceeds the file-name limit, so
    // the save fails even for root while the old file is there.
    const QString longName = path(QString(250, 'n'));
    writeFile(longName, "old contents");
    ASSERT_TRUE(QDir().mkdir(path("folder.xml")));
    // Three ways to fail: no room in the name for the temporary file's suffix, a folder standing
    // where the file should go, and a parent folder that does not exist.
    std::vector<QString> names = { longName, path("folder.xml"), path("missing/set.xml") };
    // Root is not held back by folder permissions, so the save into the locked folder would
    // succeed there and the case is left out.
    if (geteuid() != 0) {
        ASSERT_TRUE(QDir().mkdir(path("locked")));
        ASSERT_TRUE(QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::ExeOwner));
        names.push_back(path("locked/set.xml"));
    }
    for (const QString& name : names) {
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(PadSetFile::save(_remapper, name));
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string prefix = "Failed to save file: " + name.toStdString() + ": ";
        EXPECT_EQ(out.rfind(prefix, 0), 0u) << out;
        // The 1 stands for the closing newline, so there must be at least one character of reason
        // between the prefix and the line's end.
        EXPECT_GT(out.size(), prefix.size() + 1) << "no reason given: " << out;
    }
    EXPECT_EQ(readFile(longName), QByteArray("old contents"));
    EXPECT_TRUE(QFileInfo(path("folder.xml")).isDir());
    EXPECT_TRUE(QDir(path("folder.xml")).isEmpty());
    // The one file is the long-named one written above. The listing does not go into subfolders,
    // which is why folder.xml is checked for being empty on its own.
    EXPECT_EQ(QDir(_dir.path()).entryList(QDir::Files).size(), 1) << "a temporary file was left";
}

// Voiced chords keep their voicing through a file: the "voicing" attribute after "octave" and
// "label", none for root position (the fixture above stays byte for byte).
TEST_F(PadSetFileTest, VoicingsRoundTrip)
{
    const Voicing voicings[] = { Voicing::ROOT, Voicing::INV1, Voicing::INV2, Voicing::INV3,
        Voicing::DROP2, Voicing::OPEN };
    // Four degrees, so that the third inversion has a fourth note to start from. With i % 3 for
    // the octave and i % 6 for the voicing, pad 10 gets octave 4 and drop2, which is the line
    // looked for below.
    for (unsigned int i = 0; i < _remapper.padCount(); ++i)
        setPad(_remapper, i, 36 + static_cast<int>(i), 3 + static_cast<int>(i % 3),
            "v" + std::to_string(i), { 1 + i % 7, 3 + i % 7, 5 + i % 7, 7 + i % 7 },
            voicings[i % 6]);
    const std::string text = PadSetFile::write(_remapper);
    EXPECT_NE(text.find(R"(<Chord octave="4" label="v1" voicing="inv1">)"), std::string::npos);
    EXPECT_NE(text.find(R"(<Chord octave="3" label="v3" voicing="inv3">)"), std::string::npos);
    EXPECT_NE(text.find(R"(<Chord octave="5" label="v5" voicing="open">)"), std::string::npos);
    EXPECT_NE(text.find(R"(<Chord octave="4" label="v10" voicing="drop2">)"), std::string::npos);
    EXPECT_NE(text.find(R"(<Chord octave="3" label="v0">)"), std::string::npos);

    const QString name = path("voiced.xml");
    ASSERT_TRUE(PadSetFile::save(_remapper, name));
    MidiEngine engine;
    MidiRemapper fresh(engine);
    fresh.initialize();
    ASSERT_TRUE(PadSetFile::load(fresh, name));
    EXPECT_EQ(snapshot(fresh), snapshot(_remapper));
    // The notes are the voicing's: pad 1 holds ii7 in octave 4, first inversion.
    EXPECT_EQ(fresh.padData(1).outputNotes(), (std::vector<int> { 65, 69, 72, 74 }));
}

// The first two attributes of a chord are read by position, "voicing" by name from the third
// on; other extra attributes are ignored, whatever their order.
TEST_F(PadSetFileTest, TheVoicingIsTakenByNameFromTheThirdAttributeOn)
{
    const struct {
        const char* chordAttributes;
        const char* label;
        Voicing voicing;
    } cases[] = {
        { R"(octave="4" label="x" voicing="drop2")", "x", Voicing::DROP2 },
        { R"(o="4" l="x" z="1" voicing="open")", "x", Voicing::OPEN },
        { R"(o="4" l="x" voicing="inv2" z="1")", "x", Voicing::INV2 },
        { R"(o="4" l="x" voice="inv1")", "x", Voicing::ROOT },
        // The second attribute is the label, whatever its name.
        { R"(octave="4" voicing="inv1")", "inv1", Voicing::ROOT },
    };
    for (const auto& c : cases) {
        const PadData pad = loadedTriad(c.chordAttributes);
        EXPECT_EQ(pad.chord().label(), c.label) << c.chordAttributes;
        EXPECT_EQ(pad.chord().voicing(), c.voicing) << c.chordAttributes;
        // The expected notes come from the same Voicings::apply the program offers, applied to the
        // plain triad. This checks that the voicing reached the notes, not only the field.
        EXPECT_EQ(pad.outputNotes(), Voicings::apply(c.voicing, std::vector<int> { 60, 64, 67 }))
            << c.chordAttributes;
    }
}

// A borrowed chord keeps its mode through a file: the "mode" attribute after "voicing", or after
// "label" without one, named as the key label names it; none for other chords, so files without
// borrowed chords stay byte for byte (the fixture above).
TEST_F(PadSetFileTest, BorrowedChordsRoundTripWithTheirMode)
{
    setPad(_remapper, 0, 36, 4, "VII (Minor)", { 7, 9, 11 }, Voicing::ROOT, MINOR);
    setPad(_remapper, 1, 37, 3, "III 7 (Minor(H))", { 3, 5, 7, 9 }, Voicing::INV1, MINOR_H);
    setPad(_remapper, 2, 38, 5, "IV (Minor(M))", { 4, 6, 8 }, Voicing::ROOT, MINOR_M);
    setPad(_remapper, 3, 39, 4, "I (Major)", { 1, 3, 5 }, Voicing::OPEN, MAJOR);
    const std::string text = PadSetFile::write(_remapper);
    for (const char* chord : {
             R"x(<Chord octave="4" label="VII (Minor)" mode="Minor">)x",
             R"x(<Chord octave="3" label="III 7 (Minor(H))" voicing="inv1" mode="Minor(H)">)x",
             R"x(<Chord octave="5" label="IV (Minor(M))" mode="Minor(M)">)x",
             R"x(<Chord octave="4" label="I (Major)" voicing="open" mode="Major">)x",
             R"(<Chord octave="6" label="p4">)",
         })
        EXPECT_NE(text.find(chord), std::string::npos) << chord << "\n" << text;
    // Searches from pad 4's label to the end of the text, so the plain chords written after it are
    // covered too. The loop above has already shown that the label is there.
    EXPECT_EQ(text.find("mode=", text.find(R"(label="p4")")), std::string::npos)
        << "a chord without a mode of its own was written with one";

    // Read back where another mode is current, in another key: each keeps its own mode.
    const QString name = path("borrowed.xml");
    ASSERT_TRUE(PadSetFile::save(_remapper, name));
    // The key is changed after the save and before the load, so a mode taken from the current
    // state instead of the file would give other notes.
    KeyState::INSTANCE()->key(9);
    KeyState::INSTANCE()->mode(LYDIAN);
    // The notes of these pads were computed in the old key. They are brought up to date here,
    // since the snapshots compared below include notes and the fresh pads are computed in the new
    // key.
    _remapper.updatePadChords();
    MidiEngine engine;
    MidiRemapper fresh(engine);
    fresh.initialize();
    ASSERT_TRUE(PadSetFile::load(fresh, name));
    EXPECT_EQ(snapshot(fresh), snapshot(_remapper));
    // In A: the minor's VII is G B D; the harmonic minor's III 7 C E G B, first inversion; the
    // melodic minor's IV D F# A.
    EXPECT_EQ(fresh.padData(0).outputNotes(), (std::vector<int> { 79, 83, 86 }));
    EXPECT_EQ(fresh.padData(1).outputNotes(), (std::vector<int> { 64, 67, 71, 72 }));
    EXPECT_EQ(fresh.padData(2).outputNotes(), (std::vector<int> { 86, 90, 93 }));
    EXPECT_EQ(fresh.padData(0).chord().mode(), MINOR);
    EXPECT_FALSE(fresh.padData(4).chord().mode());
    // The text was written in the old key and mode, so this also shows that the file holds degrees
    // and modes, not notes, and does not depend on the current key.
    EXPECT_EQ(PadSetFile::write(fresh), text);
    // The key state outlives this test, so the A and Lydian set above are taken back.
    resetKeyState();
}

// The mode is read by name from the third attribute on, in any place among the others.
TEST_F(PadSetFileTest, TheModeIsTakenByNameFromTheThirdAttributeOn)
{
    const struct {
        const char* chordAttributes;
        const char* label;
        std::optional<ScaleModeName> mode;
        std::vector<int> notes;
    } cases[] = {
        { R"(octave="4" label="x" mode="Dorian")", "x", DORIAN, { 60, 63, 67 } },
        { R"(octave="4" label="x" voicing="inv1" mode="Phrygian")", "x", PHRYGIAN, { 63, 67, 72 } },
        { R"(o="4" l="x" mode="Mixolydian" voicing="inv2")", "x", MIXOLYDIAN, { 67, 72, 76 } },
        { R"(o="4" l="x" z="1" mode="Locrian" y="2")", "x", LOCRIAN, { 60, 63, 66 } },
        { R"(o="4" l="x" modes="Minor")", "x", std::nullopt, { 60, 64, 67 } },
        // The second attribute is the label, whatever its name.
        { R"(octave="4" mode="Minor")", "Minor", std::nullopt, { 60, 64, 67 } },
    };
    // A mode changes the triad's notes: degrees 1, 3 and 5 from 60 are 60, 63, 67 in Dorian and
    // 60, 63, 66 in Locrian. Where no mode is read, the notes are those of the current one, 60,
    // 64, 67.
    for (const auto& c : cases) {
        const PadData pad = loadedTriad(c.chordAttributes);
        EXPECT_EQ(pad.chord().label(), c.label) << c.chordAttributes;
        EXPECT_EQ(pad.chord().mode(), c.mode) << c.chordAttributes;
        EXPECT_EQ(pad.outputNotes(), c.notes) << c.chordAttributes;
    }
}

// An unknown voicing refuses the whole file, like every other bad value: no pad changes, not
// even those of the records before it.
TEST_F(PadSetFileTest, AnUnknownVoicingRefusesTheWholeFile)
{
    // The value must match exactly. Case counts, as do a leading blank, which the integers above
    // may have, and extra characters after a known name; an empty value is refused rather than
    // read as root position.
    for (const char* value : { "sideways", "", "INV1", "inv4", " open", "drop22" })
        expectRefused("voicing", value, "is none of inv1, inv2, inv3, drop2, open");
}

// So does an unknown mode, with its message.
TEST_F(PadSetFileTest, AnUnknownModeRefusesTheWholeFile)
{
    // Only the names listed in the message count, with their exact case and spacing: the other
    // common names of the major and natural minor scales are refused too.
    for (const char* value : { "dorian", "", "Aeolian", "Ionian", "Minor (H)", "Minor(h)" })
        expectRefused("mode", value,
            "is none of Major, Minor, Minor(H), Lydian, Dorian, Phrygian, Mixolydian, Locrian, "
            "Minor(M)");
}

TEST_F(PadSetFileTest, ASaveReplacesTheOldFileWhole)
{
    const QString name = path("set.xml");
    // The old contents share nothing with a pad set, so any of them left before or after the new
    // text would break the comparison.
    writeFile(name, std::string(10000, 'x'));
    ASSERT_TRUE(PadSetFile::save(_remapper, name));
    EXPECT_EQ(readFile(name).toStdString(), PadSetFile::write(_remapper));
}

} // namespace
