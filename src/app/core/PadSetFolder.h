#pragma once

#include <QString>
#include <QStringList>

// The pad sets beside the one in use, for the commands that step through them: the .xml files of
// its folder, in name order. The starter set's folder (the program's own) counts as empty, and so
// does no pad set. [GUI].
class PadSetFolder {
public:
    // The files, by absolute path.
    static QStringList files(const QString& current);
    // The file by steps from current (1 next, -1 previous), wrapping; empty for none. A current
    // file no longer in the folder steps from where its name would stand.
    static QString step(const QString& current, int by);
    // The (index + 1)-th file; empty when there are fewer.
    static QString at(const QString& current, unsigned int index);
};
