#pragma once

#include "capture/CaptureRecord.h"
#include "capture/HitMarker.h"
#include "capture/SmfWriter.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>

class MidiEngine;
class MidiRemapper;

// Keeps the run's takes: puts the output's capture on, drains it into the record a few times a
// second, marks each pad hit with its label, and saves takes as Standard MIDI Files, each written
// whole or not at all. It needs no window: saveTake() is the one entry of the `save-take` command
// and of SIGUSR1 (the window's Window::saveTake() calls it). The tempo map follows the tempo the
// shaping stage plays, read at each drain. [GUI] only.
class TakeKeeper : public QObject {
public:
    static const int DRAIN_MS = 100;
    // Files in the drag folder older than this go at the next start.
    static const int CACHE_DAYS = 1;

    struct Result {
        enum Kind { SAVED, NOTHING, FAILED };
        Kind kind;
        // The file written (or not written, when the write failed).
        QString path;
        // What the console said: "Take saved: PATH (12 chords, 0:38)", "No take to save", or
        // "Take not saved: " and why.
        std::string line;
    };

    // silenceSeconds: the silence between two takes (10 s; tests take less). Clears the drag
    // folder of old files.
    TakeKeeper(MidiEngine& engine, MidiRemapper& remapper,
        double silenceSeconds = CaptureRecord::SILENCE_SECONDS);

    // save-take: the last take, without a dialog, as $XDG_MUSIC_DIR/Pallomex/pallomex-YYYYMMDD-
    // HHMMSS.mid (the folder made when missing), named from the take's start in local time.
    Result saveTake();
    // The last take, or everything recorded this run (tick 0 at its first note-on, the silences
    // between takes kept), to path.
    Result saveTakeTo(const QString& path);
    Result saveAllTo(const QString& path);
    // The last take written into the drag folder, for a drag out of the window; empty when there
    // is none or the write failed.
    QString writeForDrag();

    // The name of the last take's file, or of the whole run's; empty when nothing was played.
    QString fileName(bool all);
    // The status line's take entry: "Take 0:38, 12 chords" for the last take; empty before it.
    std::string entry();

    // Where the news goes besides the console: a status line message, a problem (a message box),
    // and each change of the take entry.
    void onMessage(std::function<void(const std::string&)> message)
    {
        _message = std::move(message);
    }
    void onProblem(std::function<void(const QString& title, const QString& text)> problem)
    {
        _problem = std::move(problem);
    }
    void onEntry(std::function<void(const std::string&)> entry) { _entry = std::move(entry); }

    // What the MIDI side sent since the last drain into the record (also every DRAIN_MS).
    void drain();
    // The pad events, then drain(): what a save or a file name needs.
    void drainForSave();
    CaptureRecord& record() { return _record; }

    // The silence that parts two takes: PALLOMEX_TAKE_SILENCE seconds where set (tests that
    // cannot wait ten seconds), else the record's own.
    static double silenceSeconds();
    // $XDG_MUSIC_DIR from `xdg-user-dir MUSIC`, else ~/Music where it exists, else home.
    static QString musicFolder();
    // $XDG_CACHE_HOME/pallomex/takes: where a dragged take is written.
    static QString cacheFolder();
    // Files of the drag folder older than CACHE_DAYS at now are removed.
    static void clearCache(const QDateTime& now);
    // pallomex-YYYYMMDD-HHMMSS.mid for a start at that local time.
    static QString fileNameAt(const QDateTime& start);

private:
    // The last take or the whole run as a part of the record; false when nothing was played.
    bool part(bool all, SmfWriter::Part& part);
    Result save(bool all, const QString& path);
    QDateTime wallTime(std::uint64_t time) const;
    // "0:38" (hours too from an hour on), "12 chords".
    std::string length(std::uint64_t from, std::uint64_t to) const;
    static std::string chords(std::size_t count);
    void say(const std::string& line);

    MidiEngine& _engine;
    CaptureRecord _record;
    HitMarker _marker;
    MidiRemapper& _remapper;
    QTimer _timer;
    // The clock and the wall clock at the last drain, to name files by local time.
    std::uint64_t _anchorClock;
    QDateTime _anchorWall;
    std::string _shownEntry;
    // The tempo last put in the map (hundredths of a beat a minute; none yet) and its source.
    unsigned int _toldTempo = 0;
    bool _toldClock = false;
    std::function<void(const std::string&)> _message;
    std::function<void(const QString&, const QString&)> _problem;
    std::function<void(const std::string&)> _entry;
};
