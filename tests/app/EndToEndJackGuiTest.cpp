// The real program in its own process, on the test display and the test JACK server, driven the
// way a player drives it: a pad set opened through the File menu's dialog, pads played from the
// computer keyboard and from a controller port, the pad set saved through the Save dialog, and
// Quit. The stand-in controller ("MPD") and synthesiser ("FLUID") exist before the program
// starts, so its engine connects to them.
#include "AppTestSupport.h"
#include "JackMidiFixture.h"
#include "JackTestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Bytes = JackMidiFixture::Bytes;

const QString PAD_SET = QStringLiteral(PALLOMEX_TEST_DATA "/padset/small.xml");

QByteArray contents(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program under test and the X tool that types into it. Kills the program if the test ends
// early; every wait is bounded.
class RunningProgram {
public:
    ~RunningProgram()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(3000);
        }
    }

    bool start()
    {
        _process.setProcessEnvironment(apptest::programEnvironment());
        _process.setWorkingDirectory(QStringLiteral(PALLOMEX_ROOT));
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(QStringLiteral(PALLOMEX_BUILD_DIR "/pallomex"), {});
        return _process.waitForStarted(5000);
    }

    // The first visible window of the program whose title matches, or empty when none appears.
    QString waitForWindow(const QString& title, int timeoutMs)
    {
        const QString pid = QString::number(_process.processId());
        QString window;
        apptest::waitUntil(
            [&] {
                window
                    = xdotool({ "search", "--all", "--onlyvisible", "--pid", pid, "--name", title })
                          .section('\n', 0, 0)
                          .trimmed();
                return !window.isEmpty() || _process.state() == QProcess::NotRunning;
            },
            timeoutMs);
        return window;
    }

    // Until every visible window of the program has this title (the splash screen has gone,
    // the dialog has closed); false on timeout.
    bool waitForOnly(const QString& title, int timeoutMs)
    {
        const QString pid = QString::number(_process.processId());
        return apptest::waitUntil(
            [&] {
                const QStringList names = xdotool({ "search", "--all", "--onlyvisible", "--pid",
                                                      pid, "--name", ".*", "getwindowname", "%@" })
                                              .split('\n', Qt::SkipEmptyParts);
                return !names.isEmpty()
                    && std::all_of(
                        names.begin(), names.end(), [&](const QString& n) { return n == title; });
            },
            timeoutMs);
    }

    // Keys go through the X server's test extension to the focused window, as a keyboard's do.
    void keys(const QString& window, const QStringList& keys)
    {
        xdotool({ "windowfocus", "--sync", window });
        xdotool(QStringList { "key", "--clearmodifiers", "--delay", "30" } + keys);
    }

    // One key held down while others are typed, then let go.
    void hold(const QString& window, const QString& key, const QStringList& keys)
    {
        xdotool({ "windowfocus", "--sync", window });
        xdotool({ "keydown", "--clearmodifiers", key });
        xdotool(QStringList { "key", "--clearmodifiers", "--delay", "30" } + keys);
        xdotool({ "keyup", key });
    }

    // Into a dialog's file name field. A freshly shown dialog settles its focus and the field's
    // completer pops up after typing; keys sent in between are lost or go to the popup.
    // Whatever the field held is selected first and replaced.
    void type(const QString& window, const QString& text)
    {
        settle();
        xdotool({ "windowfocus", "--sync", window });
        xdotool({ "key", "--clearmodifiers", "ctrl+a" });
        xdotool({ "type", "--clearmodifiers", "--delay", "10", text });
        settle();
    }

    // Types the name and presses Return until the dialog closes (bounded); on a loaded machine
    // the first keys can reach the dialog before its field has the focus, so each attempt types
    // the name again. Return goes to the dialog's window alone, so a press that comes after it
    // closed cannot reach the main window, where Return assigns chords.
    bool submit(const QString& dialog, const QString& text)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            type(dialog, text);
            xdotool({ "key", "--window", dialog, "Return" });
            if (waitForOnly("Chord Pallomex", 5000))
                return true;
        }
        return false;
    }

    // Leaves the program's window as it is on failure, for a look afterwards.
    void screenshot(const QString& name)
    {
        QProcess::execute("import", { "-window", "root", name });
    }

    bool waitForExit(int timeoutMs) { return _process.waitForFinished(timeoutMs); }
    QProcess& process() { return _process; }
    std::string output() { return _output += _process.readAllStandardOutput().toStdString(); }

private:
    static void settle()
    {
        apptest::waitUntil([] { return false; }, 300);
    }

    static QString xdotool(const QStringList& args) { return apptest::xdotool(args); }

    QProcess _process;
    std::string _output;
};

// What the synthesiser heard from the keyboard: waits for count messages, then for the
// controller's marker, so nothing later slips in.
std::vector<Bytes> heard(JackMidiFixture& jack, std::size_t count)
{
    EXPECT_TRUE(jack.synth().waitForCount(count, std::chrono::milliseconds(10000)))
        << "fewer than " << count << " messages";
    return jack.exchange({});
}

// Starts the program and waits until its window alone shows and MPD and FLUID are connected.
void startUp(RunningProgram& program, JackMidiFixture& jack, QString& window)
{
    ASSERT_TRUE(program.start());
    // Start-up shows its splash screen for several seconds.
    window = program.waitForWindow("^Chord Pallomex$", 30000);
    ASSERT_FALSE(window.isEmpty()) << "no window \"Chord Pallomex\"; output: " << program.output();
    // Keys typed while the splash screen is up would go to it.
    ASSERT_TRUE(program.waitForOnly("Chord Pallomex", 10000)) << "the splash screen stays";
    ASSERT_TRUE(apptest::waitUntil(
        [&] {
            return !JackTestServer::connections(jack.synth().fullName()).empty()
                && !JackTestServer::connections(jack.controller().fullName()).empty();
        },
        10000))
        << "the program did not connect to MPD and FLUID; output: " << program.output();
    ASSERT_TRUE(jack.warmUp()) << "messages do not pass from MPD through the program to FLUID";
}

// Saves (Control+S) or opens (Control+O) the pad set name through the File menu's dialog; with
// discard, the pads have changed and Open first asks "Save changes?", answered Discard.
void throughDialog(RunningProgram& program, const QString& window, bool save, const QString& name,
    const char* shot, bool discard = false)
{
    program.keys(window, { save ? "ctrl+s" : "ctrl+o" });
    if (discard) {
        const QString question = program.waitForWindow("^Save changes\\?$", 10000);
        ASSERT_FALSE(question.isEmpty()) << "Ctrl+O did not ask about the changed pads";
        program.keys(question, { "alt+d" });
    }
    const QString title = save ? "Save Pad Data File" : "Open Pad Data File";
    const QString dialog = program.waitForWindow("^" + title + "$", 10000);
    ASSERT_FALSE(dialog.isEmpty()) << (save ? "Ctrl+S" : "Ctrl+O") << " opened no dialog";
    if (!program.submit(dialog, name)) {
        const QString file = QStringLiteral(PALLOMEX_BUILD_DIR "/") + shot;
        program.screenshot(file);
        FAIL() << "the dialog " << title.toStdString() << " stays; the screen is in "
               << file.toStdString();
    }
}

const std::vector<Bytes> PAD_0_BY_KEY = { { 0x90, 60, 100 }, { 0x90, 64, 100 }, { 0x90, 67, 100 },
    { 0x80, 60, 100 }, { 0x80, 64, 100 }, { 0x80, 67, 100 } };

} // namespace

TEST(EndToEnd, DialogsKeysAndControllerDriveTheRealProgram)
{
    PALLOMEX_REQUIRE_TOOLS("xdotool");
    PALLOMEX_REQUIRE_JACK();
    ASSERT_TRUE(QFileInfo(QStringLiteral(PALLOMEX_BUILD_DIR "/pallomex")).isExecutable());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString loaded = dir.filePath("loaded.xml");
    ASSERT_TRUE(QFile::copy(PAD_SET, loaded));

    JackMidiFixture jack;
    RunningProgram program;
    QString window;
    ASSERT_NO_FATAL_FAILURE(startUp(program, jack, window));

    ASSERT_NO_FATAL_FAILURE(
        throughDialog(program, window, false, loaded, "EndToEndJackGuiTest-open.png"));

    // Pad 0 holds degrees 1, 3, 5 in octave 4; the key is C major.
    program.keys(window, { "c" });
    EXPECT_EQ(heard(jack, 6), PAD_0_BY_KEY);
    // Pad 1: degrees 2, 4, 6, 8 in octave 3.
    program.keys(window, { "v" });
    EXPECT_EQ(heard(jack, 8),
        (std::vector<Bytes> { { 0x90, 50, 100 }, { 0x90, 53, 100 }, { 0x90, 57, 100 },
            { 0x90, 60, 100 }, { 0x80, 50, 100 }, { 0x80, 53, 100 }, { 0x80, 57, 100 },
            { 0x80, 60, 100 } }));

    // The controller's pad 0 (note 36, channel 1) plays the same chord at its own velocities.
    EXPECT_EQ(jack.exchange({ { 0x90, 36, 90 }, { 0x80, 36, 64 } }),
        (std::vector<Bytes> { { 0x90, 60, 90 }, { 0x90, 64, 90 }, { 0x90, 67, 90 },
            { 0x80, 60, 64 }, { 0x80, 64, 64 }, { 0x80, 67, 64 } }));

    // Saved under a name without the suffix: the program adds ".xml".
    ASSERT_NO_FATAL_FAILURE(throughDialog(
        program, window, true, dir.filePath("saved"), "EndToEndJackGuiTest-save.png"));
    const QString saved = dir.filePath("saved.xml");
    ASSERT_TRUE(apptest::waitUntil([&] { return QFileInfo::exists(saved); }, 5000))
        << "nothing saved; files: " << QDir(dir.path()).entryList().join(' ').toStdString();
    EXPECT_EQ(contents(saved).toStdString(), contents(loaded).toStdString());

    program.keys(window, { "ctrl+q" });
    const bool ended = program.waitForExit(15000);
    ASSERT_TRUE(ended) << "Ctrl+Q did not end the program";
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
    const std::string out = program.output();
    EXPECT_EQ(out.find("Failed to"), std::string::npos) << out;
}

// Borrowing on the real program, from its keys: in C major, O borrows the minor's chords, Down and
// Control+Return put its VII on pad 0 ("VII (Minor)"), which sounds Bb D F in every mode and moves
// with the key. Held across a key change, from the keyboard or the controller, its release turns
// off exactly what it sounded. Saved and opened again, it keeps its mode.
TEST(EndToEnd, ABorrowedChordKeepsItsModeThroughModesKeysAndAFile)
{
    PALLOMEX_REQUIRE_TOOLS("xdotool");
    PALLOMEX_REQUIRE_JACK();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    JackMidiFixture jack;
    RunningProgram program;
    QString window;
    ASSERT_NO_FATAL_FAILURE(startUp(program, jack, window));

    program.keys(window, { "o", "Down", "Down", "Down", "Down", "Down", "Down", "ctrl+Return" });
    program.keys(window, { "c" });
    EXPECT_EQ(heard(jack, 6), apptest::struck({ 70, 74, 77 })) << "the minor's VII in C";
    // Four modes on, Dorian: the same notes. A key up: C#'s.
    program.keys(window, { "bracketright", "bracketright", "bracketright", "bracketright", "c" });
    EXPECT_EQ(heard(jack, 6), apptest::struck({ 70, 74, 77 })) << "in C Dorian";
    program.keys(window, { "equal", "c" });
    EXPECT_EQ(heard(jack, 6), apptest::struck({ 71, 75, 78 })) << "in C# Dorian";

    // Held while the key goes up to D, from the keyboard: its release turns off C#'s notes.
    program.hold(window, "c", { "equal" });
    EXPECT_EQ(heard(jack, 6), apptest::struck({ 71, 75, 78 }));
    // From the controller while the key goes down to C# and the mode to Lydian.
    EXPECT_EQ(jack.exchange({ { 0x90, 36, 90 } }),
        (std::vector<Bytes> { { 0x90, 72, 90 }, { 0x90, 76, 90 }, { 0x90, 79, 90 } }));
    program.keys(window, { "minus", "bracketleft" });
    apptest::waitUntil([] { return false; }, 300);
    EXPECT_EQ(jack.exchange({ { 0x80, 36, 64 } }),
        (std::vector<Bytes> { { 0x80, 72, 64 }, { 0x80, 76, 64 }, { 0x80, 79, 64 } }));

    const QString saved = dir.filePath("borrowed.xml");
    ASSERT_NO_FATAL_FAILURE(
        throughDialog(program, window, true, saved, "EndToEndJackGuiTest-borrowed-save.png"));
    ASSERT_TRUE(apptest::waitUntil([&] { return QFileInfo::exists(saved); }, 5000));
    const std::string text = contents(saved).toStdString();
    EXPECT_NE(
        text.find(R"x(<Chord octave="4" label="VII (Minor)" mode="Minor">)x"), std::string::npos)
        << text;

    // Emptied, then opened again: in C# Lydian it sounds the minor's VII of C#, B D# F#.
    program.keys(window, { "Delete" });
    ASSERT_NO_FATAL_FAILURE(throughDialog(
        program, window, false, saved, "EndToEndJackGuiTest-borrowed-open.png", true));
    program.keys(window, { "c" });
    EXPECT_EQ(heard(jack, 6), apptest::struck({ 71, 75, 78 })) << "after opening the pad set";

    program.keys(window, { "ctrl+q" });
    ASSERT_TRUE(program.waitForExit(15000)) << "Ctrl+Q did not end the program";
    EXPECT_EQ(program.process().exitCode(), 0);
    EXPECT_EQ(program.output().find("Failed to"), std::string::npos) << program.output();
}

// A file that does not load, picked in the Open dialog: the player is told so in a box (and on
// the console), and the pads stay as they were.
TEST(EndToEnd, ABadFileInTheOpenDialogIsToldInABox)
{
    PALLOMEX_REQUIRE_TOOLS("xdotool");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bad = dir.filePath("bad.xml");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<PadController><Pad id=\"99\" inputNote=\"36\"/></PadController>");
    file.close();

    RunningProgram program;
    ASSERT_TRUE(program.start());
    const QString window = program.waitForWindow("^Chord Pallomex$", 30000);
    ASSERT_FALSE(window.isEmpty()) << program.output();
    ASSERT_TRUE(program.waitForOnly("Chord Pallomex", 10000)) << "the splash screen stays";
    program.keys(window, { "ctrl+o" });
    const QString openDialog = program.waitForWindow("^Open Pad Data File$", 10000);
    ASSERT_FALSE(openDialog.isEmpty()) << "Ctrl+O opened no dialog";
    for (int attempt = 0; attempt < 3; ++attempt) {
        program.type(openDialog, bad);
        apptest::xdotool({ "key", "--window", openDialog, "Return" });
        if (!program.waitForWindow("^Pad set not opened$", 5000).isEmpty())
            break;
    }
    EXPECT_FALSE(program.waitForWindow("^Pad set not opened$", 2000).isEmpty())
        << "no message box told of the bad file";
    program.keys(window, { "ctrl+q" });
    ASSERT_TRUE(program.waitForExit(15000));
    EXPECT_NE(program.output().find("Failed to load file: " + bad.toStdString()
                  + ": pad 99: id \"99\" is outside 0-15"),
        std::string::npos)
        << program.output();
}
