#pragma once

#include <cstddef>
#include <string>

// A file of the program's own (the history, the controls, a take), read whole and written whole:
// to a temporary file beside it, flushed to disk and renamed over the old one, so that a crash
// leaves either the old file or the new one. A bad one is moved aside. No Qt, no display. [GUI].
class TextFile {
public:
    enum class Read {
        LOADED,
        // No file yet.
        MISSING,
        // It could not be opened or read, or it is larger than allowed; the reason says which.
        FAILED,
    };

    // $XDG_CONFIG_HOME and $XDG_DATA_HOME, with ~/.config and ~/.local/share when the variable
    // is unset or not an absolute path.
    static std::string configHome();
    static std::string dataHome();

    explicit TextFile(std::string path);
    const std::string& path() const { return _path; }

    // The whole file into text, at most maxSize bytes.
    Read read(std::string& text, std::string& reason, std::size_t maxSize) const;
    // Writes text (and the folder, when missing); false with the reason when it failed, and the
    // old file is then as it was.
    bool write(const std::string& text, std::string& reason) const;
    // Renames the file to path.bad (path.N.bad when that is taken); the new name, empty when
    // the rename failed (reason says why).
    std::string moveAside(std::string& reason) const;

private:
    std::string _path;
};
