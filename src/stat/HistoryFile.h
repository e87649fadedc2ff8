#pragma once

#include "stat/PadStatistics.h"

#include <string>

// The file that keeps what the suggestions learned across runs: the statistics' 7 x 7 table and
// the learned model's state, as text (format in the README). A file is read whole and checked
// whole before any of it is used; it is written to a temporary file beside it, flushed to disk
// and renamed over the old one, so that a crash leaves either the old file or the new one.
// Touches no display and no MIDI state. [GUI].
class HistoryFile {
public:
    // What the program writes; a reader takes this version and every earlier one.
    static const int VERSION = 1;

    enum class Read {
        // The snapshot holds the file's contents.
        LOADED,
        // No file yet: nothing learned.
        MISSING,
        // It could not be read, or it holds bad values; the reason says which and where.
        BAD,
        // A later version of the program wrote it: left as it is, and not written over.
        NEWER,
    };

    // $XDG_DATA_HOME/pallomex/history.txt, with ~/.local/share when the variable is unset or not
    // an absolute path.
    static std::string defaultPath();

    explicit HistoryFile(std::string path);
    const std::string& path() const { return _path; }

    // The file into snapshot; the snapshot is left as it was unless LOADED.
    Read read(PadStatistics::Snapshot& snapshot, std::string& reason) const;
    // The contents that would be read back as snapshot.
    static std::string format(const PadStatistics::Snapshot& snapshot);
    // Checks text as read() checks a file's contents.
    static Read parse(
        const std::string& text, PadStatistics::Snapshot& snapshot, std::string& reason);
    // Writes snapshot (and the folder, when missing); false with the reason when it failed, and
    // the old file is then as it was.
    bool write(const PadStatistics::Snapshot& snapshot, std::string& reason) const;
    // Renames the file to path.bad (path.N.bad when that is taken); the new name, empty when
    // the rename failed (reason says why).
    std::string moveAside(std::string& reason) const;

private:
    std::string _path;
};
