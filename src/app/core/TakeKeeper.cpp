/*
 * Moves captured MIDI into a record on a timer and turns its takes into files. Each drain() also
 * notes the tempo, pairs the engine's clock with the wall clock, and tells the take entry when its
 * text changed. Saves and file names first call drainForSave() so that the record is up to date,
 * then part() picks the last take or the whole run, and wallTime() turns its start into the local
 * time for the name. SmfWriter makes the bytes and TextFile writes them. Results go to the console
 * and to the callbacks that are set.
 */
#include "app/core/TakeKeeper.h"

#include "midi/MidiEngine.h"
#include "pad/midi/MidiRemapper.h"
#include "util/file/TextFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

// The two anchors are taken at once, so wallTime() has a pair of clocks to reckon from even before
// the first drain.
TakeKeeper::TakeKeeper(MidiEngine& engine, MidiRemapper& remapper, double silenceSeconds)
    : _engine(engine)
    , _record(engine.rate(), silenceSeconds)
    , _marker(_record)
    , _remapper(remapper)
    , _anchorClock(engine.current())
    , _anchorWall(QDateTime::currentDateTime())
{
    clearCache(QDateTime::currentDateTime());
    // _message is looked at when a line comes, not now: the window can only set it once this
    // object exists.
    _record.tell([this](const std::string& line) {
        if (_message)
            _message(line);
    });
    remapper.addPadEventListener(&_marker);
    remapper.capture(true);
    connect(&_timer, &QTimer::timeout, this, &TakeKeeper::drain);
    _timer.start(DRAIN_MS);
}

void TakeKeeper::drain()
{
    _record.drain(_remapper.captured());
    _anchorClock = _engine.current();
    // The tempo as the shaping stage plays it (set, tapped or MIDI clock), from now on: a change
    // lands in the map within a drain of when it came, which moves no note (ticks are reckoned
    // through the same map).
    const PlayState& play = _remapper.play().state();
    // _toldTempo starts at 0, so the first drain puts the tempo being played in the map. After
    // that only a new tempo or a new source is written, not one entry every 100 ms.
    if (play.tempo != _toldTempo || play.clock != _toldClock) {
        _toldTempo = play.tempo;
        _toldClock = play.clock;
        _record.tempo(_anchorClock, play.tempo / 100.0, play.clock);
    }
    _anchorWall = QDateTime::currentDateTime();
    const std::string shown = entry();
    if (shown != _shownEntry) {
        // Stored before the call, so a listener that drains again, as fileName() does, is not told
        // the same entry twice.
        _shownEntry = shown;
        if (_entry)
            _entry(shown);
    }
}

QDateTime TakeKeeper::wallTime(std::uint64_t time) const
{
    // Both times become doubles before the subtraction, because a take usually starts before the
    // anchor and the unsigned difference would wrap. At a rate of 48000, a time 96000 before the
    // anchor gives -2.0 seconds, so the wall time is the anchor's less 2000 ms.
    const double seconds
        = (static_cast<double>(time) - static_cast<double>(_anchorClock)) / _record.rate();
    return _anchorWall.addMSecs(static_cast<qint64>(std::llround(seconds * 1000.0)));
}

bool TakeKeeper::part(bool all, SmfWriter::Part& part)
{
    const std::deque<CaptureRecord::Take>& takes = _record.takes();
    if (takes.empty())
        return false;
    // The moment of saving: what still sounds ends here.
    std::uint64_t now = _engine.current();
    // The end is never earlier than the last recorded event, whatever the clock reads. end() is
    // one past the last index, hence the -1 and the check that there is an event at all.
    if (_record.end() > _record.begin())
        now = std::max(now, _record.time(_record.end() - 1));
    if (all)
        part = { takes.front().start, _record.begin(), _record.end(), now };
    else
        part = { takes.back().start, takes.back().first, takes.back().last, now };
    return true;
}

std::string TakeKeeper::length(std::uint64_t from, std::uint64_t to) const
{
    // Rounded to whole seconds before it is split, so 119.6 seconds is "2:00" and never "1:60";
    // 3725 seconds is "1:02:05", the minutes padded only after hours. to must not be before from,
    // as the difference is unsigned.
    const long total = std::lround(static_cast<double>(to - from) / _record.rate());
    const long hours = total / 3600, minutes = total / 60 % 60, seconds = total % 60;
    std::string text = hours > 0 ? std::to_string(hours) + ":" : "";
    text += (hours > 0 && minutes < 10 ? "0" : "") + std::to_string(minutes) + ":";
    return text + (seconds < 10 ? "0" : "") + std::to_string(seconds);
}

std::string TakeKeeper::chords(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " chord" : " chords");
}

std::string TakeKeeper::entry()
{
    SmfWriter::Part last {};
    if (!part(false, last))
        return std::string();
    const CaptureRecord::Take& take = _record.takes().back();
    // While notes still sound the take is measured up to now, so the entry grows from drain to
    // drain; afterwards it stays at the take's own end.
    const std::uint64_t end = _record.sounding() ? last.until : take.end;
    return "Take " + length(take.start, end) + ", " + chords(_record.markCount(take.start, end));
}

QString TakeKeeper::fileNameAt(const QDateTime& start)
{
    return QStringLiteral("pallomex-") + start.toString(QStringLiteral("yyyyMMdd-HHmmss"))
        + QStringLiteral(".mid");
}

void TakeKeeper::drainForSave()
{
    // The pad events first: each hit's label is marked from its event, and a save must not
    // come before the marks of what it saves (the frames and ticks drain them otherwise).
    _remapper.drainEvents();
    drain();
}

QString TakeKeeper::fileName(bool all)
{
    drainForSave();
    SmfWriter::Part chosen {};
    if (!part(all, chosen))
        return QString();
    return fileNameAt(wallTime(chosen.start));
}

void TakeKeeper::say(const std::string& line)
{
    std::cout << line << std::endl;
    if (_message)
        _message(line);
}

TakeKeeper::Result TakeKeeper::save(bool all, const QString& path)
{
    drainForSave();
    SmfWriter::Part chosen {};
    if (!part(all, chosen)) {
        say("No take to save");
        return { Result::NOTHING, QString(), "No take to save" };
    }
    const SmfWriter::File file = SmfWriter::write(_record, chosen);
    std::string reason;
    // A failure goes to the console and to _problem instead of through say(), so it is not sent to
    // _message as well.
    if (!TextFile(path.toStdString()).write(file.bytes, reason)) {
        const std::string line = "Take not saved: " + reason;
        std::cout << line << std::endl;
        if (_problem)
            _problem(QStringLiteral("Take not saved"), QString::fromStdString(reason));
        return { Result::FAILED, path, line };
    }
    const std::string line = "Take saved: " + path.toStdString() + " (" + chords(file.chords) + ", "
        + length(chosen.start, file.end) + ")";
    say(line);
    return { Result::SAVED, path, line };
}

TakeKeeper::Result TakeKeeper::saveTake()
{
    const QString name = fileName(false);
    // No name means no take: save() then says so and returns NOTHING before it would use the empty
    // path.
    if (name.isEmpty())
        return save(false, QString());
    return save(false, musicFolder() + QStringLiteral("/Pallomex/") + name);
}

TakeKeeper::Result TakeKeeper::saveTakeTo(const QString& path)
{
    return save(false, path);
}

TakeKeeper::Result TakeKeeper::saveAllTo(const QString& path)
{
    return save(true, path);
}

QString TakeKeeper::writeForDrag()
{
    drainForSave();
    SmfWriter::Part chosen {};
    if (!part(false, chosen))
        return QString();
    const QString path = cacheFolder() + QLatin1Char('/') + fileNameAt(wallTime(chosen.start));
    std::string reason;
    // A failed drag is reported on the console only; the caller knows it by the empty path.
    if (!TextFile(path.toStdString()).write(SmfWriter::write(_record, chosen).bytes, reason)) {
        std::cout << "Take not written for the drag: " << reason << std::endl;
        return QString();
    }
    return path;
}

double TakeKeeper::silenceSeconds()
{
    const char* text = std::getenv("PALLOMEX_TAKE_SILENCE");
    // strtod gives 0 for a text that is no number, so that, a zero and a negative value all lead
    // to the record's own silence.
    const double seconds = text ? std::strtod(text, nullptr) : 0.0;
    return seconds > 0.0 ? seconds : CaptureRecord::SILENCE_SECONDS;
}

QString TakeKeeper::musicFolder()
{
    const QString home = QDir::homePath();
    QProcess tool;
    tool.start(QStringLiteral("xdg-user-dir"), { QStringLiteral("MUSIC") });
    // This blocks the caller for up to two seconds. A tool that is not installed, hangs or exits
    // with an error leads to the fallback below.
    if (tool.waitForFinished(2000) && tool.exitStatus() == QProcess::NormalExit
        && tool.exitCode() == 0) {
        const QString folder = QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
        // Without a music folder of its own the tool answers home.
        if (!folder.isEmpty() && QDir::isAbsolutePath(folder)
            && QDir::cleanPath(folder) != QDir::cleanPath(home))
            return QDir::cleanPath(folder);
    } else {
        // Ends a tool that is still running and waits for it briefly, so that the QProcess is not
        // destroyed with a live process. For one that already ended this does nothing.
        tool.kill();
        tool.waitForFinished(500);
    }
    const QString music = home + QStringLiteral("/Music");
    return QFileInfo(music).isDir() ? music : home;
}

QString TakeKeeper::cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/pallomex/takes");
}

void TakeKeeper::clearCache(const QDateTime& now)
{
    // Only the folder itself is listed, not folders below it, and a missing folder lists nothing.
    // Hidden files are included, which QDir::Files alone would pass over.
    QDirIterator files(cacheFolder(), QDir::Files | QDir::Hidden);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        // With CACHE_DAYS at 1, a file last written on Monday at 10:00 stays through Tuesday 10:00
        // and goes at the first start after that.
        if (file.lastModified().addDays(CACHE_DAYS) < now)
            QFile::remove(file.filePath());
    }
}
