#include "app/TakeActions.h"

#include "app/Settings.h"
#include "app/TakeKeeper.h"
#include "app/Window.h"
#include "gfx/object/GfxFtStringObject.h"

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
    window.glWidget().dragSource(
        [this](const QPoint& at) { return entryRect().contains(at); }, [this] { drag(); });
}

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
    return name.endsWith(QStringLiteral(".mid"), Qt::CaseInsensitive)
        ? name
        : name + QStringLiteral(".mid");
}

QString TakeActions::startFolder() const
{
    const QString last = _settings ? _settings->lastMidiFolder() : QString();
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
    if (chosen.isEmpty())
        return;
    const QString file = withMidSuffix(chosen);
    const TakeKeeper::Result result = all ? _keeper->saveAllTo(file) : _keeper->saveTakeTo(file);
    if (result.kind == TakeKeeper::Result::SAVED && _settings)
        _settings->lastMidiFolder(QFileInfo(file).absolutePath());
}

QRect TakeActions::entryRect() const
{
    GfxFtStringObject* label = _window.statusLabel();
    const std::string& entry = _window.status().field(StatusLine::TAKE);
    // Until the next frame has drawn the line as it is, its footprint is the old line's.
    if (!label || entry.empty() || label->changed() || label->footprint().empty())
        return QRect();
    const float whole = label->advance(label->text());
    if (whole <= 0.0f)
        return QRect();
    // The entry's share of the line, across the label's footprint (pixels, y up).
    const std::string before = _window.status().before(StatusLine::TAKE);
    const GfxObject::Footprint& at = label->footprint();
    const double width = at.x1 - at.x0;
    const double from = at.x0 + width * label->advance(before) / whole;
    const double to = at.x0 + width * label->advance(before + entry) / whole;
    const GLWidget& view = _window.glWidget();
    const double ratio = view.devicePixelRatioF();
    const double height = view.height() * ratio;
    return QRect(QPoint(static_cast<int>(from / ratio), static_cast<int>((height - at.y1) / ratio)),
        QPoint(static_cast<int>(to / ratio), static_cast<int>((height - at.y0) / ratio)));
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
    data->setUrls({ QUrl::fromLocalFile(path) });
    if (file.open(QIODevice::ReadOnly))
        data->setData(QStringLiteral("audio/midi"), file.readAll());
    // The drag owns the data, and Qt the drag once it is over.
    auto* drag = new QDrag(&_window.glWidget());
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}
