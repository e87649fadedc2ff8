#include "app/core/HistoryKeeper.h"

#include "stat/PadStatistics.h"

#include <iostream>

HistoryKeeper::HistoryKeeper(PadStatistics& statistics, bool on, std::string path)
    : _statistics(statistics)
    , _file(std::move(path))
    , _on(on)
{
    _timer.setSingleShot(true);
    _timer.setInterval(WRITE_DELAY_MS);
    QObject::connect(&_timer, &QTimer::timeout, this, [this] { save(); });
}

QString HistoryKeeper::load()
{
    if (!_on)
        return QString();
    PadStatistics::Snapshot snapshot;
    std::string reason;
    std::string message;
    switch (_file.read(snapshot, reason)) {
    case HistoryFile::Read::MISSING:
        break;
    case HistoryFile::Read::LOADED:
        // An emptied history (Control+0) starts as if there were none, the box plot included.
        if (!snapshot.empty())
            _statistics.restore(snapshot);
        _written = snapshot;
        break;
    case HistoryFile::Read::NEWER:
        _on = false;
        message = "What the suggestions learned was not read from " + _file.path() + ": " + reason
            + ". It is left as it is, and this run keeps nothing.";
        break;
    case HistoryFile::Read::BAD: {
        std::string why;
        const std::string aside = _file.moveAside(why);
        message = "What the suggestions learned could not be read from " + _file.path() + ": "
            + reason + ". ";
        if (aside.empty()) {
            // Written over, it would be lost for good: this run keeps nothing.
            _on = false;
            message += "It " + why + ", so it is left as it is, and this run keeps nothing.";
        } else {
            message += "It was moved aside to " + aside + ", and counting starts from nothing.";
        }
        break;
    }
    }
    _statistics.addListener(this);
    if (message.empty())
        return QString();
    std::cout << message << std::endl;
    return QString::fromStdString(message);
}

void HistoryKeeper::handleChange()
{
    // Not restarted by later changes: a player who never pauses still has it written every
    // few seconds.
    if (!_on || _timer.isActive())
        return;
    _timer.start();
}

void HistoryKeeper::save()
{
    _timer.stop();
    if (!_on)
        return;
    const PadStatistics::Snapshot snapshot = _statistics.snapshot();
    if (!(snapshot == _written) && write(snapshot))
        _written = snapshot;
}

void HistoryKeeper::forget()
{
    if (!_on)
        return;
    // The MIDI side forgets in its next cycle; what it is left with is known now.
    _timer.stop();
    const PadStatistics::Snapshot empty;
    if (write(empty))
        _written = empty;
}

bool HistoryKeeper::write(const PadStatistics::Snapshot& snapshot)
{
    std::string reason;
    if (_file.write(snapshot, reason)) {
        _lastProblem.clear();
        return true;
    }
    if (reason != _lastProblem) {
        _lastProblem = reason;
        const std::string message
            = "What the suggestions learned could not be saved to " + _file.path() + ": " + reason;
        std::cout << message << std::endl;
        if (_tell)
            _tell(QString::fromStdString(message));
    }
    return false;
}
