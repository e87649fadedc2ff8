#pragma once

#include <filesystem>
#include <string>
#include <vector>

class QIcon;
class QPixmap;

// Finds the program's resource files by their relative names ("fonts/FreeSans.ttf",
// "res/pallomex.png", "res/pads.svg") wherever the program is started. The folders, in order:
// the one named by PALLOMEX_DATA_DIR, the installed data folder beside the executable
// (../share/pallomex/), the source tree of a build run in place, the current folder; the font
// last of all as the system's FreeSans through fontconfig. Reads the environment and the file
// system on every call, keeps no state. GUI thread (start-up, scene objects) and tests.
class ResourceLocator {
public:
    ResourceLocator() = delete;

    static constexpr const char* FONT = "fonts/FreeSans.ttf";
    static constexpr const char* DATA_DIR_VARIABLE = "PALLOMEX_DATA_DIR";

    // The folders searched, in order, absolute and without repeats.
    static std::vector<std::filesystem::path> folders();

    // The first readable file of that relative name, then the system's copy where there is
    // one; empty when there is none.
    static std::string find(const std::string& name);

    // What to open: find(name), or the name itself when it is absolute or found nowhere (the
    // open then fails where the caller checks it).
    static std::string path(const std::string& name);

    // "Cannot find the <what> "<name>"; looked in: <folders>": one console line.
    static std::string notFound(const std::string& what, const std::string& name);

    // The font files of that name FreeType cannot read, which find() passes over, in order.
    static std::vector<std::string> unreadableFonts(const std::string& name);
    // Empty when the font can be found and opened; else, in one line, which file it looked for
    // and where, or which file would not open. A file passed over for another is said on
    // standard error, in one line.
    static std::string fontProblem(const std::string& name);
    // fontProblem(), said on standard error; true when there is none.
    static bool fontReady(const std::string& name);

    // The image or icon of that name; a null one, reported on standard error, when it is
    // missing or does not load. Need the QGuiApplication.
    static QPixmap pixmap(const std::string& name, const std::string& what);
    static QIcon icon(const std::string& name, const std::string& what);
};
