// scripts/run never starts a silent instrument: it starts FluidSynth without its TCP shell (so
// another FluidSynth holding the shell's port does not stop it), waits for FluidSynth's own MIDI
// port, and where the port does not come says why in one line and ends non-zero. The program it
// then starts is a stand-in that reports the ports it finds.
#include "AppTestSupport.h"
#include "JackTestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class RunScript : public testing::Test {
protected:
    void SetUp() override
    {
        PALLOMEX_REQUIRE_JACK();
        PALLOMEX_REQUIRE_TOOLS("fluidsynth", "jack_lsp");
        if (JackTestServer::alsaSequencerPresent())
            GTEST_SKIP() << "the ALSA sequencer opens here: the script would not use JACK";
        ASSERT_TRUE(dir.isValid());
    }

    // An executable script in the test's folder.
    QString script(const QString& name, const QByteArray& text)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/usr/bin/env bash\n" + text);
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return file.fileName();
    }

    // Runs scripts/run with the stand-in program, PATH led by bin (empty: as it is); its exit
    // code and both outputs.
    int run(const QString& bin, QString& out)
    {
        const QString program = script(
            QStringLiteral("program"), "jack_lsp | grep -c FLUID_pallomex; echo \"args $*\"\n");
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PALLOMEX_PROGRAM", program);
        if (!bin.isEmpty())
            env.insert("PATH", bin + ":" + env.value("PATH"));
        run.setProcessEnvironment(env);
        run.setWorkingDirectory(QStringLiteral(PALLOMEX_ROOT));
        run.start(QStringLiteral("scripts/run"), {});
        if (!run.waitForFinished(60000)) {
            run.kill();
            run.waitForFinished(3000);
        }
        out = QString::fromUtf8(run.readAllStandardOutput() + run.readAllStandardError());
        return run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(RunScript, StartsFluidSynthWithoutItsShellServerAndWaitsForItsPort)
{
    // Another FluidSynth, named so that the script does not take it for its synthesiser, holds
    // the port a TCP shell would take.
    QProcess other;
    other.start(QStringLiteral("fluidsynth"),
        { "-is", "-a", "jack", "-m", "jack", "-o", "midi.jack.id=other_synth", "-o",
            "audio.jack.id=other_synth", "/usr/share/sounds/sf2/FluidR3_GM.sf2" });
    ASSERT_TRUE(other.waitForStarted(5000));
    ASSERT_TRUE(apptest::waitUntil(
        [] {
            return apptest::runTool(QStringLiteral("jack_lsp"), {}).contains("other_synth:midi");
        },
        30000));
    QString out;
    const int code = run(QString(), out);
    other.kill();
    other.waitForFinished(3000);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("starting FluidSynth on JACK")) << out.toStdString();
    // The program started once FluidSynth's MIDI port was there.
    EXPECT_TRUE(out.contains(QRegularExpression("\\n[1-9]\\d*\\nargs --starter")))
        << out.toStdString();
}

TEST_F(RunScript, AFluidSynthThatEndsIsSaidInOneLineAndTheScriptFails)
{
    const QString bin = dir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    QFile::rename(script(QStringLiteral("fluidsynth"),
                      "echo 'fluidsynth: error: Failed to bind server socket'; exit 1\n"),
        bin + "/fluidsynth");
    QString out;
    EXPECT_EQ(run(bin, out), 1) << out.toStdString();
    EXPECT_TRUE(out.contains("[run] FluidSynth ended before its MIDI port appeared: fluidsynth: "
                             "error: Failed to bind server socket\n"))
        << out.toStdString();
    EXPECT_FALSE(out.contains("args --starter")) << "the program started without a synthesiser";
}
