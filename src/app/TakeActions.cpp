/*
 * Connects the two save actions and the status line's take entry to the TakeKeeper, which does the
 * writing. A save asks the keeper for a file name, lets the user choose in a dialog, and hands the
 * chosen path back to the keeper. A drag has the keeper write a file first and then offers that
 * file to the drop target. Keeper and settings are set after construction and may be null, so they
 * are tested before use.
 */
#include "app/TakeActions.h"

#include "app/TakeEntry.h"
#include "app/Window.h"
#include "app/core/Settings.h"
#include "app/core/TakeKeeper.h"

#include <QAction>
#include <QDrag>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

TakeActions::TakeActions(Window& window)
    : QObject(&window)
    , _window(window)
    , _keeper(nullptr)
    , _settings(nullptr)
    , _saveTake(new QAction(tr("Save take as MIDI…"), &window))
    , _saveAll(new QAction(tr("Save all as MIDI…"), &window))
{
    _saveTake->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    _saveTake->setStatusTip(tr("Save the last take as a Standard MIDI File"));
    connect(_saveTake, &QAction::triggered, this, [this] { saveAs(false); });
    _saveAll->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    _saveAll->setStatusTip(tr("Save everything played this run as one Standard MIDI File"));
    connect(_saveAll, &QAction::triggered, this, [this] { saveAs(true); });
    window.takeEntry().onDrag([this] { drag(); });
}

// The callbacks hold this object, so the keeper must not call them once the window, its parent, is
// gone.
void TakeActions::keeper(TakeKeeper* keeper)
{
    _keeper = keeper;
    if (!keeper)
        return;
    keeper->onEntry(
        [this](const std::string& entry) { _window.statusField(StatusLine::TAKE, entry); });
    keeper->onMessage([this](const std::string& line) { _window.statusMessage(line); });
    keeper->onProblem(
        [this](const QString& title, const QString& text) { _window.tellProblem(title, text); });
}

QString TakeActions::withMidSuffix(const QString& name)
{
    // "take" becomes "take.mid", while "take.MID" stays as it is.
    return name.endsWith(QStringLiteral(".mid"), Qt::CaseInsensitive)
        ? name
        : name + QStringLiteral(".mid");
}

QString TakeActions::startFolder() const
{
    const QString last = _settings ? _settings->lastMidiFolder() : QString();
    // The folder may have been removed since it was stored, so it is checked each time.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return TakeKeeper::musicFolder();
}

void TakeActions::saveAs(bool all)
{
    if (!_keeper)
        return;
    const QString name = _keeper->fileName(all);
    if (name.isEmpty()) {
        // Nothing was played: it says so, and writes nothing.
        _keeper->saveTakeTo(QString());
        return;
    }
    const QString chosen = QFileDialog::getSaveFileName(&_window,
        all ? tr("Save All as MIDI") : tr("Save Take as MIDI"),
        startFolder() + QLatin1Char('/') + name, tr("MIDI Files (*.mid)"));
    // A cancelled dialog returns an empty name.
    if (chosen.isEmpty())
        return;
    const QString file = withMidSuffix(chosen);
    const TakeKeeper::Result result = all ? _keeper->saveAllTo(file) : _keeper->saveTakeTo(file);
    // Only a successful save moves the start folder; after a failed one the next dialog opens
    // where this one did.
    if (result.kind == TakeKeeper::Result::SAVED && _settings)
        _settings->lastMidiFolder(QFileInfo(file).absolutePath());
}

QRect TakeActions::entryRect() const
{
    const TakeEntry& entry = _window.takeEntry();
    if (!entry.isVisible() || entry.text().isEmpty())
        return QRect();
    // The entry's own origin is mapped up to the window, as its position alone is relative to its
    // direct parent.
    return QRect(entry.mapTo(&_window, QPoint(0, 0)), entry.size());
}

void TakeActions::drag()
{
    if (!_keeper)
        return;
    const QString path = _keeper->writeForDrag();
    if (path.isEmpty())
        return;
    QFile file(path);
    auto* data = new QMimeData;
    // Two forms are offered: the URL for targets that take files, the bytes for those that read
    // MIDI data directly. If the file cannot be opened, the URL still goes out alone.
    data->setUrls({ QUrl::fromLocalFile(path) });
    if (file.open(QIODevice::ReadOnly))
        data->setData(QStringLiteral("audio/midi"), file.readAll());
    // The drag owns the data, and Qt the drag once it is over.
    auto* drag = new QDrag(&_window.takeEntry());
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}
