/*
 * Lists the .xml files beside the pad set in use and picks one by a step from it or by index. The
 * folder is read again on each call, so nothing goes stale between commands, and an empty list
 * makes both lookups return an empty string.
 */
#include "app/core/PadSetFolder.h"

#include "util/ResourceLocator.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

bool isStarter(const QFileInfo& file)
{
    const QFileInfo starter(QString::fromStdString(ResourceLocator::path("res/starter.xml")));
    // canonicalPath() resolves links but is empty for a missing file. Without the exists() test, a
    // missing starter and a missing file would compare equal.
    return starter.exists() && file.canonicalPath() == starter.canonicalPath();
}

} // namespace

QStringList PadSetFolder::files(const QString& current)
{
    if (current.isEmpty())
        return {};
    const QFileInfo file(current);
    if (isStarter(file))
        return {};
    const QDir folder = file.absoluteDir();
    QStringList found;
    for (const QFileInfo& entry :
        folder.entryInfoList({ QStringLiteral("*.xml") }, QDir::Files | QDir::Readable, QDir::Name))
        found.push_back(entry.absoluteFilePath());
    return found;
}

QString PadSetFolder::step(const QString& current, int by)
{
    const QStringList list = files(current);
    if (list.isEmpty())
        return {};
    const QString self = QFileInfo(current).absoluteFilePath();
    const auto n = static_cast<int>(list.size());
    // Where the current file stands, or would stand among the others.
    const auto place = std::lower_bound(list.begin(), list.end(), self) - list.begin();
    const bool present = place < n && list[place] == self;
    int next = 0;
    // Only the sign of by counts. With three files, going back from the first gives -1, which
    // wraps to 2, the last.
    if (by > 0)
        next = static_cast<int>(present ? place + 1 : place);
    else
        next = static_cast<int>(place) - 1;
    return list[((next % n) + n) % n];
}

QString PadSetFolder::at(const QString& current, unsigned int index)
{
    const QStringList list = files(current);
    return index < static_cast<unsigned int>(list.size()) ? list[static_cast<int>(index)]
                                                          : QString();
}
