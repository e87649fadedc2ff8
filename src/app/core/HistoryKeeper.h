#pragma once

#include "stat/HistoryFile.h"
#include "stat/PadStatistics.h"
#include "stat/PadStatsListener.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <string>

// Keeps what the suggestions learned across runs: reads the history file into the statistics at
// start, and writes it a few seconds after the counts changed, at quit and at once when
// everything is forgotten. Off (--no-history), it neither reads nor writes. GUI thread: the
// writes run here, never in the MIDI cycle; the statistics are read whole without a lock.
class HistoryKeeper : public QObject, public PadStatsListener {
public:
    // Between a change and its write, other changes coming meanwhile included.
    static const int WRITE_DELAY_MS = 3000;

    HistoryKeeper(
        PadStatistics& statistics, bool on, std::string path = HistoryFile::defaultPath());

    // Before the MIDI side counts into the statistics: the file into them. A file that cannot
    // be used is said on the console, and its message returned (empty when all went well):
    // a bad one is moved aside and counting starts from nothing; a later version's is left as
    // it is, and this run writes none.
    QString load();
    // Where the problems of later writes go (a message box), once each.
    void tell(std::function<void(const QString&)> problem) { _tell = std::move(problem); }

    // The counts changed: written a few seconds from the first change not yet written.
    void handleChange() override;
    // Written now, when what the statistics hold differs from what was read or written last
    // (also for counts whose news has not reached this thread yet, as at quit).
    void save();
    // Everything was forgotten: an empty history is written at once.
    void forget();

private:
    bool write(const PadStatistics::Snapshot& snapshot);

    PadStatistics& _statistics;
    HistoryFile _file;
    bool _on;
    // What the file holds now, as far as this run knows.
    PadStatistics::Snapshot _written;
    std::string _lastProblem;
    std::function<void(const QString&)> _tell;
    QTimer _timer;
};
