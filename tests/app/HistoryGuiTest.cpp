// What the suggestions learned outlives the program: the real program, played with real key
// presses, writes its history file at quit; started again it shows the same box plot and lights
// the same suggestions in Statistical and Learned mode. A corrupt or unreadable file is told and
// kept aside, and the program starts clean; Control+0 forgets for good; --no-history writes
// nothing.
#include "AppTestSupport.h"
#include "stat/HistoryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Pixels of two window shots further apart than a glow a hit off, outside the box that holds the
// differing pixels of a held pad's pulse (so with one such box allowed, "same" means same
// everywhere else). Returns the differing pixels outside it.
int differences(const QImage& a, const QImage& b, const QRect& allowed = QRect())
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            const int d = std::max({ std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                std::abs(p.blue() - q.blue()) });
            if (d > 8 && !allowed.contains(x, y))
                ++count;
        }
    return count;
}

// The box around pad 0 of the grid, in a shot of the whole window: the pad a hold pulses. The
// grid is centred in the scene; pad 0 is its bottom-left pad, a quarter of the grid wide.
QRect padZero(const QImage& shot)
{
    // The grid spans 115 of the 160 scene units of height the view shows (a little less below a
    // menu bar); generous bounds: the pad and its surroundings.
    const int h = shot.height(), w = shot.width();
    const int unit = h / 160;
    return QRect(w / 2 - 62 * unit, h / 2 + 10 * unit, 40 * unit, 55 * unit);
}

class ProgramRun {
public:
    ProgramRun(const QTemporaryDir& home, const QStringList& args)
    {
        if (!apptest::startProgram(_program, args, apptest::programEnvironment(home.path())))
            return;
        _window = apptest::mainWindow(_program);
        _up = !_window.isEmpty() && !_window.contains('\n');
    }
    ~ProgramRun()
    {
        if (_program.state() == QProcess::Running) {
            _program.kill();
            _program.waitForFinished(3000);
        }
    }
    bool up() const { return _up; }
    void keys(const QStringList& keys)
    {
        apptest::xdotool({ "windowfocus", "--sync", _window });
        for (const QString& key : keys) {
            apptest::xdotool({ "key", "--clearmodifiers", "--delay", "60", key });
            apptest::waitUntil([] { return false; }, 80);
        }
    }
    QImage shot()
    {
        const QString file = _shots.filePath(QString::number(++_count) + ".png");
        apptest::runTool("import", { "-window", _window, "png:" + file });
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }
    // A shot once the scene has stopped changing (two in a row alike), or the last one.
    QImage stillShot()
    {
        QImage last = shot();
        for (int i = 0; i < 20; ++i) {
            apptest::waitUntil([] { return false; }, 250);
            QImage next = shot();
            if (next == last)
                return next;
            last = next;
        }
        return last;
    }
    // The scene in edit mode (where hits count nothing) while pad 0's key (C) is held, in each
    // counting mode: M steps Tonal -> Statistical -> Learned, and once more back to Tonal. The
    // first shot is the scene with nothing held.
    std::vector<QImage> heldShots()
    {
        keys({ "space" });
        std::vector<QImage> shots { stillShot() };
        for (int mode = 0; mode < 2; ++mode) {
            keys({ "m" });
            apptest::xdotool({ "keydown", "c" });
            apptest::waitUntil([] { return false; }, 800);
            shots.push_back(shot());
            apptest::xdotool({ "keyup", "c" });
            apptest::waitUntil([] { return false; }, 300);
        }
        keys({ "m" });
        return shots;
    }
    bool shows(const QString& title) { return apptest::showsWindow(_program, title); }
    // Closes the box of that title with Return, as a player would.
    bool dismiss(const QString& title)
    {
        const QString box = apptest::windowsTitled(_program, title);
        if (box.isEmpty() || box.contains('\n'))
            return false;
        apptest::xdotool({ "windowfocus", "--sync", box });
        apptest::xdotool({ "key", "--clearmodifiers", "Return" });
        return apptest::waitUntil(
            [&] { return apptest::windowsTitled(_program, title).isEmpty(); }, 5000);
    }
    bool quit()
    {
        apptest::xdotool({ "windowfocus", "--sync", _window });
        apptest::xdotool({ "key", "--clearmodifiers", "ctrl+q" });
        const bool ended = _program.waitForFinished(15000);
        _output += QString::fromUtf8(_program.readAllStandardOutput());
        return ended && _program.exitStatus() == QProcess::NormalExit && _program.exitCode() == 0;
    }
    QString output()
    {
        _output += QString::fromUtf8(_program.readAllStandardOutput());
        return _output;
    }

private:
    QProcess _program;
    QString _window;
    QString _output;
    QTemporaryDir _shots;
    int _count = 0;
    bool _up = false;
};

class History : public testing::Test {
protected:
    void SetUp() override
    {
        PALLOMEX_REQUIRE_TOOLS("xdotool", "import");
        ASSERT_TRUE(home.isValid());
    }
    QString file() const { return home.filePath("data/pallomex/history.txt"); }
    // In play mode, where the box plot shows, on the starter pads (I on C, IV on N, V on D):
    // I IV I IV I IV I V.
    static QStringList progression() { return { "space", "c", "n", "c", "n", "c", "n", "c", "d" }; }
    bool read(PadStatistics::Snapshot& snapshot) const
    {
        std::string reason;
        return HistoryFile(file().toStdString()).read(snapshot, reason)
            == HistoryFile::Read::LOADED;
    }
    // The scene of a start that knows nothing, in play mode.
    QImage freshShot()
    {
        QTemporaryDir other;
        ProgramRun run(other, { "--starter" });
        EXPECT_TRUE(run.up());
        run.keys({ "space" });
        QImage shot = run.stillShot();
        EXPECT_TRUE(run.quit());
        return shot;
    }
    void expectToldKeptAsideAndCleanStart(bool directory);
    QTemporaryDir home;
};

} // namespace

TEST_F(History, APlayedProgressionIsShownAndSuggestedAgainAfterARestart)
{
    QImage before;
    std::vector<QImage> heldBefore;
    {
        ProgramRun run(home, { "--starter" });
        ASSERT_TRUE(run.up()) << run.output().toStdString();
        run.keys(progression());
        before = run.stillShot();
        heldBefore = run.heldShots();
        ASSERT_TRUE(run.quit()) << run.output().toStdString();
    }
    PadStatistics::Snapshot saved;
    ASSERT_TRUE(read(saved)) << "no history file at " << file().toStdString();
    // Entry 7 x to + from, 0-based roots.
    EXPECT_EQ(saved.transitions[7 * 3 + 0], 3u) << "I -> IV";
    EXPECT_EQ(saved.transitions[7 * 0 + 3], 3u) << "IV -> I";
    EXPECT_EQ(saved.transitions[7 * 4 + 0], 1u) << "I -> V";
    EXPECT_EQ(saved.learned.history.size(), 8u);

    const QImage fresh = freshShot();
    EXPECT_GT(differences(before, fresh), 200) << "the counts do not show in the box plot";
    {
        ProgramRun run(home, { "--starter" });
        ASSERT_TRUE(run.up()) << run.output().toStdString();
        run.keys({ "space" });
        const QImage after = run.stillShot();
        EXPECT_EQ(differences(before, after), 0) << "the box plot is not as before the quit";
        const std::vector<QImage> heldAfter = run.heldShots();
        ASSERT_EQ(heldAfter.size(), 3u);
        EXPECT_EQ(differences(heldBefore[0], heldAfter[0]), 0);
        for (std::size_t mode = 1; mode < heldAfter.size(); ++mode) {
            SCOPED_TRACE(mode == 1 ? "Statistical" : "Learned");
            EXPECT_GT(differences(heldBefore[mode], heldBefore[0], padZero(before)), 200)
                << "the hold lit no suggestion";
            EXPECT_EQ(differences(heldBefore[mode], heldAfter[mode], padZero(before)), 0)
                << "the suggestions are not lit as before the quit";
        }
        ASSERT_TRUE(run.quit());
    }
}

// A history file that cannot be used: told on the console and in a box, kept aside whole, and
// the program starts as if there were none and writes nothing in its place.
void History::expectToldKeptAsideAndCleanStart(bool directory)
{
    const QImage fresh = freshShot();
    ASSERT_TRUE(QDir().mkpath(home.filePath("data/pallomex")));
    const QByteArray corrupt = "pallomex history 1\nfrom 1 0 0 0 9 0 0 zero\n";
    if (directory) {
        ASSERT_TRUE(QDir().mkpath(file() + "/inside"));
    } else {
        QFile out(file());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(corrupt);
    }
    ProgramRun run(home, { "--starter" });
    ASSERT_TRUE(run.up()) << run.output().toStdString();
    ASSERT_TRUE(run.shows(QStringLiteral("History not read"))) << "no message box";
    EXPECT_TRUE(run.dismiss(QStringLiteral("History not read")));
    run.keys({ "space" });
    EXPECT_EQ(differences(run.stillShot(), fresh), 0) << "not a clean start";
    ASSERT_TRUE(run.quit()) << run.output().toStdString();
    const QString aside = file() + ".bad";
    EXPECT_TRUE(run.output().contains("could not be read from " + file()))
        << run.output().toStdString();
    EXPECT_TRUE(run.output().contains("moved aside to " + aside)) << run.output().toStdString();
    if (directory) {
        EXPECT_TRUE(QFileInfo(aside + "/inside").isDir());
    } else {
        QFile kept(aside);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), corrupt);
    }
    EXPECT_FALSE(QFileInfo::exists(file()));
}

TEST_F(History, ACorruptFileIsToldKeptAsideAndCountingStartsClean)
{
    expectToldKeptAsideAndCleanStart(false);
}

TEST_F(History, AnUnreadableFileIsToldKeptAsideAndCountingStartsClean)
{
    expectToldKeptAsideAndCleanStart(true);
}

TEST_F(History, ControlZeroForgetsAtOnceAndForGood)
{
    const QImage fresh = freshShot();
    {
        ProgramRun run(home, { "--starter" });
        ASSERT_TRUE(run.up()) << run.output().toStdString();
        run.keys(progression());
        run.keys({ "ctrl+0" });
        // It asks first; Return forgets.
        ASSERT_TRUE(run.shows(QStringLiteral("Forget statistics\\?")));
        ASSERT_TRUE(run.dismiss(QStringLiteral("Forget statistics\\?")));
        PadStatistics::Snapshot written;
        EXPECT_TRUE(apptest::waitUntil([&] { return read(written); }, 3000))
            << "not rewritten at once";
        EXPECT_EQ(written.transitions, (std::array<std::uint32_t, 49> {}));
        EXPECT_TRUE(written.learned.history.empty());
        ASSERT_TRUE(run.quit()) << run.output().toStdString();
    }
    ProgramRun run(home, { "--starter" });
    ASSERT_TRUE(run.up()) << run.output().toStdString();
    run.keys({ "space" });
    EXPECT_EQ(differences(run.stillShot(), fresh), 0) << "something was remembered";
    ASSERT_TRUE(run.quit());
}

TEST_F(History, NoHistoryReadsAndWritesNothing)
{
    {
        ProgramRun run(home, { "--starter", "--no-history" });
        ASSERT_TRUE(run.up()) << run.output().toStdString();
        run.keys(progression());
        ASSERT_TRUE(run.quit()) << run.output().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(home.filePath("data/pallomex"))) << "something was written";
    // A history there is not read either.
    {
        ProgramRun run(home, { "--starter" });
        ASSERT_TRUE(run.up());
        run.keys(progression());
        ASSERT_TRUE(run.quit());
    }
    QFile saved(file());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    saved.close();
    const QImage fresh = freshShot();
    ProgramRun run(home, { "--starter", "--no-history" });
    ASSERT_TRUE(run.up());
    run.keys({ "space" });
    EXPECT_EQ(differences(run.stillShot(), fresh), 0) << "the history was read";
    run.keys({ "c", "n", "c" });
    ASSERT_TRUE(run.quit());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), bytes) << "the history was written";
}
