// The real program started where a user starts it: from a folder outside the repository, and
// installed with cmake --install into a prefix and started from "/". Its splash screen, window,
// icon and scene texts appear and Quit ends it with exit code 0; each missing or broken resource
// is reported and gives its outcome (the program stops without its font, runs on without its
// splash image or icon), never a signal.
#include "AppTestSupport.h"
#include "app/FatalError.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

const QString BUILT_PROGRAM = QStringLiteral(PALLOMEX_BUILD_DIR "/pallomex");
const QString SOURCE_ROOT = QStringLiteral(PALLOMEX_ROOT);

struct ToolResult {
    bool ran = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a tool to its end (bounded).
ToolResult runTool(const QString& tool, const QStringList& args, int timeoutMs = 20000)
{
    ToolResult result;
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    result.ran = true;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QString toolOutput(const QString& tool, const QStringList& args)
{
    const ToolResult r = runTool(tool, args);
    return r.ran && r.exitCode == 0 ? QString::fromUtf8(r.out).trimmed() : QString();
}

QImage grabWindow(const QString& window)
{
    const ToolResult r = runTool("import", { "-window", window, "png:-" });
    return r.ran && r.exitCode == 0 ? QImage::fromData(r.out, "PNG") : QImage();
}

QSize windowSize(const QString& window)
{
    const QString shell = toolOutput("xdotool", { "getwindowgeometry", "--shell", window });
    int width = -1;
    int height = -1;
    for (const QString& line : shell.split('\n')) {
        if (line.startsWith("WIDTH="))
            width = line.mid(6).toInt();
        if (line.startsWith("HEIGHT="))
            height = line.mid(7).toInt();
    }
    return QSize(width, height);
}

// Share of the upper two thirds of the image (the stage messages write on the bottom) that the
// grabbed window shows in the image's colours.
double likeness(const QImage& shown, const QImage& image)
{
    if (shown.size() != image.size())
        return 0.0;
    long same = 0;
    long all = 0;
    for (int y = 0; y < image.height() * 2 / 3; y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor a = shown.pixelColor(x, y);
            const QColor b = image.pixelColor(x, y);
            ++all;
            if (std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24
                && std::abs(a.blue() - b.blue()) < 24)
                ++same;
        }
    return all ? static_cast<double>(same) / static_cast<double>(all) : 0.0;
}

// White text pixels where the key label stands ("Key: C    Mode: Major", placed at scene
// (-55, 65)). The scene view fills the window below the menu bar; its background is black.
int keyLabelPixels(const QImage& window)
{
    int top = 0;
    while (top < window.height() / 4 && !apptest::isGrey(window.pixelColor(2, top), 0, 30))
        ++top;
    const int w = window.width();
    const int h = window.height() - top;
    const QPoint from = apptest::scenePixel(w, h, -60.0f, 80.0f, 0.0f);
    const QPoint to = apptest::scenePixel(w, h, 40.0f, 63.0f, 0.0f);
    int count = 0;
    for (int y = std::max(0, from.y()); y < std::min(h, to.y()); ++y)
        for (int x = std::max(0, from.x()); x < std::min(w, to.x()); ++x) {
            const QColor c = window.pixelColor(x, y + top);
            if (std::min({ c.red(), c.green(), c.blue() }) > 180)
                ++count;
        }
    return count;
}

// The program in a process of its own on the test display.
class ProgramRun {
public:
    ProgramRun(const QString& program, const QString& folder, const QProcessEnvironment& env)
    {
        _process.setWorkingDirectory(folder);
        _process.setProcessEnvironment(env);
        _process.setProcessChannelMode(QProcess::MergedChannels);
        _process.start(program, {});
    }

    ~ProgramRun()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }

    bool started() { return _process.waitForStarted(10000); }
    bool running() const { return _process.state() != QProcess::NotRunning; }
    QProcess& process() { return _process; }

    QString output()
    {
        _output += QString::fromUtf8(_process.readAll());
        return _output;
    }

    QStringList visibleWindows()
    {
        const QString pid = QString::number(_process.processId());
        const QString list = toolOutput(
            "xdotool", { "search", "--all", "--onlyvisible", "--pid", pid, "--name", "" });
        return list.isEmpty() ? QStringList() : list.split('\n');
    }

    // A visible window of the program showing the image (bounded wait): the splash screen.
    bool waitForSplash(const QImage& image)
    {
        return apptest::waitUntil(
                   [&] {
                       for (const QString& window : visibleWindows())
                           if (windowSize(window) == image.size()
                               && likeness(grabWindow(window), image) > 0.9)
                               return true;
                       return !running();
                   },
                   30000)
            && running();
    }

    // Start-up has ended when the main window is the program's only visible window.
    QString waitForMainWindow()
    {
        const QString pid = QString::number(_process.processId());
        QString window;
        apptest::waitUntil(
            [&] {
                window = toolOutput("xdotool",
                    { "search", "--all", "--onlyvisible", "--pid", pid, "--name",
                        "^Chord Pallomex$" });
                return (!window.isEmpty() && visibleWindows() == QStringList { window })
                    || !running();
            },
            60000);
        return running() && !window.contains('\n') ? window : QString();
    }

    // Ctrl+Q typed into the window; typed again when the focus had not yet reached it.
    bool quit(const QString& window)
    {
        for (int attempt = 0; attempt < 4; ++attempt) {
            runTool("xdotool", { "windowfocus", "--sync", window });
            runTool("xdotool", { "key", "--clearmodifiers", "ctrl+q" });
            if (_process.waitForFinished(5000))
                return true;
        }
        return false;
    }

private:
    QProcess _process;
    QString _output;
};

QProcessEnvironment programEnvironment()
{
    QProcessEnvironment env = apptest::programEnvironment();
    env.remove("PALLOMEX_DATA_DIR");
    return env;
}

// Starts the program and plays its whole life through: the splash screen (when an image is
// given), the main window with its title, icon (when expected) and the key label's texts, then
// Quit and exit code 0. Fills output with what it printed.
void runThrough(const QString& program, const QString& folder, const QProcessEnvironment& env,
    const QImage& splash, bool icon, QString& output)
{
    ProgramRun run(program, folder, env);
    ASSERT_TRUE(run.started()) << program.toStdString();
    if (!splash.isNull()) {
        EXPECT_TRUE(run.waitForSplash(splash))
            << "no splash screen showed the image; output: " << run.output().toStdString();
    }
    const QString window = run.waitForMainWindow();
    ASSERT_FALSE(window.isEmpty())
        << "no single window \"Chord Pallomex\"; output: " << run.output().toStdString();

    const QString props = toolOutput("xprop", { "-id", window, "_NET_WM_ICON" });
    EXPECT_EQ(props.contains("_NET_WM_ICON(CARDINAL) ="), icon) << props.left(100).toStdString();

    int texts = 0;
    apptest::waitUntil(
        [&] {
            texts = keyLabelPixels(grabWindow(window));
            return texts > 40;
        },
        15000);
    EXPECT_GT(texts, 40) << "the key label's texts are not drawn";

    const bool ended = run.quit(window);
    output = run.output();
    ASSERT_TRUE(ended) << "Ctrl+Q did not end the program; output: " << output.toStdString();
    EXPECT_EQ(run.process().exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(run.process().exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains("Sanitizer")) << output.toStdString();
}

// cmake --install of the build under test into prefix.
bool install(const QString& prefix, QString& log)
{
    const ToolResult r
        = runTool(PALLOMEX_CMAKE, { "--install", PALLOMEX_BUILD_DIR, "--prefix", prefix }, 60000);
    log = QString::fromUtf8(r.out + r.err);
    return r.ran && r.exitCode == 0;
}

QImage sourceSplash()
{
    return QImage(SOURCE_ROOT + "/res/pallomex.png").convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(ProgramInstall, runsFromAFolderOutsideTheRepository)
{
    PALLOMEX_REQUIRE_TOOLS("xdotool", "xprop", "import");
    ASSERT_TRUE(QFileInfo(BUILT_PROGRAM).isExecutable()) << BUILT_PROGRAM.toStdString();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    QString output;
    ASSERT_NO_FATAL_FAILURE(runThrough(
        BUILT_PROGRAM, elsewhere.path(), programEnvironment(), sourceSplash(), true, output));
    EXPECT_FALSE(output.contains("Cannot")) << output.toStdString();
}

TEST(ProgramInstall, installedIntoAPrefixRunsFromTheRootFolder)
{
    PALLOMEX_REQUIRE_TOOLS("xdotool", "xprop", "import", "desktop-file-validate", "groff");
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QString log;
    ASSERT_TRUE(install(prefix.path(), log)) << log.toStdString();

    const QDir p(prefix.path());
    for (const char* file :
        { "bin/pallomex", "share/pallomex/fonts/FreeSans.ttf", "share/pallomex/res/pallomex.png",
            "share/pallomex/res/pads.svg", "share/pallomex/res/starter.xml",
            "share/applications/pallomex.desktop", "lib/systemd/user/pallomex.service",
            "share/icons/hicolor/scalable/apps/pallomex.svg", "share/man/man1/pallomex.1" })
        EXPECT_TRUE(QFileInfo(p.filePath(file)).isFile())
            << file << " not installed: " << log.toStdString();

    const QString desktop = p.filePath("share/applications/pallomex.desktop");
    const ToolResult valid = runTool("desktop-file-validate", { desktop });
    EXPECT_TRUE(valid.ran && valid.exitCode == 0 && valid.out.isEmpty())
        << (valid.out + valid.err).toStdString();
    QFile entry(desktop);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    // A first start from the desktop menu opens the starter pad set.
    EXPECT_TRUE(text.contains("\nExec=" + p.filePath("bin/pallomex") + " --starter\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\nIcon=pallomex\n")) << text.toStdString();
    // Session managers list it among the programs they can manage.
    EXPECT_TRUE(text.contains("\nX-NSM-Capable=true\n")) << text.toStdString();

    // The user unit starts the program without a screen, with the starter set, after the sound
    // server, and is wanted by the user's session.
    QFile unit(p.filePath("lib/systemd/user/pallomex.service"));
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
    const QString service = QString::fromUtf8(unit.readAll());
    EXPECT_TRUE(
        service.contains("\nExecStart=" + p.filePath("bin/pallomex") + " --no-gui --starter\n"))
        << service.toStdString();
    EXPECT_TRUE(service.contains("\nAfter=pipewire.service ")) << service.toStdString();
    EXPECT_TRUE(service.contains("\n[Install]\nWantedBy=default.target\n"))
        << service.toStdString();

    // The manual page is well-formed roff: groff warns of nothing.
    const ToolResult man
        = runTool("groff", { "-man", "-ww", "-z", p.filePath("share/man/man1/pallomex.1") });
    EXPECT_TRUE(man.ran && man.exitCode == 0 && man.err.isEmpty()) << man.err.toStdString();

    QString output;
    ASSERT_NO_FATAL_FAILURE(runThrough(
        p.filePath("bin/pallomex"), "/", programEnvironment(), sourceSplash(), true, output));
    EXPECT_FALSE(output.contains("Cannot")) << output.toStdString();
}

TEST(ProgramInstall, theDataFolderVariableComesFirst)
{
    PALLOMEX_REQUIRE_TOOLS("xdotool", "xprop", "import");
    QTemporaryDir prefix;
    QTemporaryDir data;
    ASSERT_TRUE(prefix.isValid() && data.isValid());
    QString log;
    ASSERT_TRUE(install(prefix.path(), log)) << log.toStdString();
    // A splash image of another size and colour than the installed one.
    QImage splash(240, 150, QImage::Format_RGB32);
    splash.fill(QColor(30, 140, 60));
    ASSERT_TRUE(QDir(data.path()).mkpath("res"));
    ASSERT_TRUE(splash.save(data.filePath("res/pallomex.png")));

    QProcessEnvironment env = programEnvironment();
    env.insert("PALLOMEX_DATA_DIR", data.path());
    QString output;
    ASSERT_NO_FATAL_FAILURE(
        runThrough(QDir(prefix.path()).filePath("bin/pallomex"), "/", env, splash, true, output));
    EXPECT_FALSE(output.contains("Cannot")) << output.toStdString();
}

namespace {

struct ResourceCase {
    const char* title;
    const char* file; // under share/pallomex of the installed prefix
    bool broken; // replaced by bytes that are no image or font; otherwise removed
    bool hideSystemFont; // fontconfig knows no font at all
    const char* message; // what the program says; %1 stands for the data folder
    bool runs; // runs on (Quit then gives 0), or ends at once with exit code 1
    bool icon;
    bool splash;
};

void PrintTo(const ResourceCase& c, std::ostream* os)
{
    *os << c.title;
}

class ProgramResource : public ::testing::TestWithParam<ResourceCase> { };

const ResourceCase RESOURCE_CASES[] = {
    { "fontMissing", "fonts/FreeSans.ttf", false, true,
        "Cannot find the font \"fonts/FreeSans.ttf\"; looked in: %1, / and for the system's "
        "FreeSans through fontconfig.",
        false, false, false },
    // A font FreeType cannot read is passed over like a missing one: the system's FreeSans.
    { "fontBroken", "fonts/FreeSans.ttf", true, false,
        "Cannot read the font \"%1/fonts/FreeSans.ttf\" (FreeType error ", true, true, true },
    { "fontBrokenAndNoSystemFont", "fonts/FreeSans.ttf", true, true,
        "Cannot find the font \"fonts/FreeSans.ttf\"; looked in: %1, / and for the system's "
        "FreeSans through fontconfig. \"%1/fonts/FreeSans.ttf\" cannot be read (FreeType error ",
        false, false, false },
    { "fontFromTheSystem", "fonts/FreeSans.ttf", false, false, "", true, true, true },
    { "splashMissing", "res/pallomex.png", false, false,
        "Cannot find the splash image \"res/pallomex.png\"; looked in: %1, /. Going on without it.",
        true, true, false },
    { "splashBroken", "res/pallomex.png", true, false,
        "Cannot load the splash image \"%1/res/pallomex.png\". Going on without it.", true, true,
        false },
    { "iconMissing", "res/pads.svg", false, false,
        "Cannot find the window icon \"res/pads.svg\"; looked in: %1, /. Going on without it.",
        true, false, true },
    { "iconBroken", "res/pads.svg", true, false,
        "Cannot load the window icon \"%1/res/pads.svg\". Going on without it.", true, false,
        true },
};

} // namespace

TEST_P(ProgramResource, isReportedAndNeverASignal)
{
    PALLOMEX_REQUIRE_TOOLS("xdotool", "xprop", "import");
    const ResourceCase& c = GetParam();
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QString log;
    ASSERT_TRUE(install(prefix.path(), log)) << log.toStdString();
    const QString dataFolder = QDir(prefix.path()).filePath("share/pallomex");
    const QString file = QDir(dataFolder).filePath(c.file);
    ASSERT_TRUE(QFile::remove(file)) << file.toStdString();
    if (c.broken) {
        QFile bytes(file);
        ASSERT_TRUE(bytes.open(QIODevice::WriteOnly));
        bytes.write("these bytes are neither an image nor a font\n");
    }

    QProcessEnvironment env = programEnvironment();
    if (c.hideSystemFont) {
        QFile config(prefix.filePath("fonts.conf"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
        env.insert("FONTCONFIG_FILE", config.fileName());
    }
    const QString program = QDir(prefix.path()).filePath("bin/pallomex");
    const QString message = QString::fromUtf8(c.message).replace("%1", dataFolder);

    if (c.runs) {
        QString output;
        ASSERT_NO_FATAL_FAILURE(
            runThrough(program, "/", env, c.splash ? sourceSplash() : QImage(), c.icon, output));
        if (message.isEmpty())
            EXPECT_FALSE(output.contains("Cannot")) << output.toStdString();
        else
            EXPECT_TRUE(output.contains(message)) << output.toStdString();
        return;
    }

    ProgramRun run(program, "/", env);
    ASSERT_TRUE(run.started());
    // Someone who started it from the desktop sees why too: a box, which Return closes.
    const QString title = QString::fromUtf8(FatalError::TITLE);
    EXPECT_TRUE(apptest::waitUntil(
        [&] { return !apptest::windowsTitled(run.process(), title).isEmpty(); }, 20000))
        << "no message box";
    const QString box = apptest::windowsTitled(run.process(), title).section('\n', 0, 0);
    if (!box.isEmpty()) {
        apptest::xdotool({ "windowfocus", "--sync", box });
        apptest::xdotool({ "key", "Return" });
    }
    ASSERT_TRUE(run.process().waitForFinished(30000)) << "it did not end";
    const QString output = run.output();
    EXPECT_EQ(run.process().exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(run.process().exitCode(), 1) << output.toStdString();
    EXPECT_TRUE(output.contains(message)) << output.toStdString();
    // It ended before the MIDI engine, so before any port or window opened.
    EXPECT_FALSE(output.contains("MIDI")) << output.toStdString();
    EXPECT_FALSE(output.contains("Sanitizer")) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramResource, ::testing::ValuesIn(RESOURCE_CASES),
    [](const ::testing::TestParamInfo<ResourceCase>& info) {
        return std::string(info.param.title);
    });
