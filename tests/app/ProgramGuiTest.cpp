// The real program as a separate process on the test display: its window appears with its title
// and icon, and the standard Quit shortcut typed into it ends the program with exit code 0.
#include "AppTestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Runs an X tool to its end (bounded); its standard output, or a null string on failure.
QString runTool(const QString& tool, const QStringList& args)
{
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

TEST(Program, WindowTitleIconAndQuitShortcutEndWithExitCodeZero)
{
    PALLOMEX_REQUIRE_TOOLS("xdotool", "xprop");
    const QString program = QStringLiteral(PALLOMEX_BUILD_DIR "/pallomex");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();

    QProcess pallomex;
    pallomex.setProcessEnvironment(apptest::programEnvironment());
    pallomex.setWorkingDirectory(QStringLiteral(PALLOMEX_ROOT));
    pallomex.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    pallomex.start(program, {});
    ASSERT_TRUE(pallomex.waitForStarted(5000));
    const QString pid = QString::number(pallomex.processId());

    // Start-up takes at least four and a half seconds; it has ended when the main window is the
    // program's only window on the screen (the splash screen has closed on it).
    QString window;
    apptest::waitUntil(
        [&] {
            const QString visible = runTool(
                "xdotool", { "search", "--all", "--onlyvisible", "--pid", pid, "--name", "" })
                                        .trimmed();
            window = runTool("xdotool",
                { "search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Chord Pallomex$" })
                         .trimmed();
            return (!window.isEmpty() && visible == window)
                || pallomex.state() == QProcess::NotRunning;
        },
        30000);
    if (window.isEmpty() || window.contains('\n')) {
        pallomex.kill();
        pallomex.waitForFinished(3000);
        FAIL() << "no single window \"Chord Pallomex\" appeared; output: "
               << pallomex.readAllStandardOutput().toStdString();
    }

    const QString props = runTool("xprop", { "-id", window, "WM_NAME", "_NET_WM_ICON" });
    EXPECT_TRUE(props.contains("WM_NAME(UTF8_STRING) = \"Chord Pallomex\"")
        || props.contains("WM_NAME(STRING) = \"Chord Pallomex\""))
        << props.left(200).toStdString();
    EXPECT_TRUE(props.contains("_NET_WM_ICON(CARDINAL) =")) << "no icon on the window";

    runTool("xdotool", { "windowfocus", "--sync", window });
    runTool("xdotool", { "key", "--clearmodifiers", "ctrl+q" });
    const bool ended = pallomex.waitForFinished(15000);
    if (!ended) {
        pallomex.kill();
        pallomex.waitForFinished(3000);
    }
    ASSERT_TRUE(ended) << "Ctrl+Q did not end the program";
    EXPECT_EQ(pallomex.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(pallomex.exitCode(), 0);
    const QString out = QString::fromUtf8(pallomex.readAllStandardOutput());
    EXPECT_TRUE(out.contains("MIDI"))
        << "the MIDI engine reports its ports or their absence: " << out.toStdString();
}
