/*
 * Turns a relative resource name into a file that can be opened, and loads pixmaps and icons from
 * it. find() walks folders() in order and takes the first usable file, with fontconfig as the
 * font's last resort; the image loaders and font checks all start from its answer. Nothing is
 * cached, so a changed environment or file shows at the next call. What goes wrong is told in a
 * console line or a returned text, and the caller gets an empty or null result.
 */
#include "util/ResourceLocator.h"

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The error_code overload turns a missing folder or file into false instead of an exception.
// access then asks whether the real user may read it.
bool readable(const fs::path& file)
{
    std::error_code error;
    return fs::is_regular_file(file, error) && ::access(file.c_str(), R_OK) == 0;
}

// Gives a folder one spelling, so that folders can be compared as text. "." and ".." are resolved
// without following symbolic links, and a trailing slash goes: "/a/b/../c/" becomes "/a/c/", then
// "/a/c". The root "/" has no relative part and stays as it is.
fs::path normal(const fs::path& folder)
{
    std::error_code error;
    fs::path p = fs::absolute(folder, error).lexically_normal();
    if (p.has_relative_path() && p.filename().empty())
        p = p.parent_path();
    return p;
}

// Linux keeps a link to the running binary here, so the answer does not depend on the current
// folder. Empty when the link cannot be read.
fs::path executableFolder()
{
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : exe.parent_path();
}

// Compares spellings only. Against the root /src/build, /src/build/bin gives "bin" and is inside,
// /src/other gives "../other" and is not; the root itself gives "." and counts as inside.
bool inside(const fs::path& folder, const fs::path& root)
{
    const fs::path relative = normal(folder).lexically_relative(normal(root));
    return !relative.empty() && *relative.begin() != "..";
}

// The system's FreeSans through a fresh fontconfig configuration, so FONTCONFIG_FILE is read
// on every call.
std::string systemFont(const std::string& name)
{
    // No other resource has a system copy to fall back on.
    if (name != ResourceLocator::FONT)
        return std::string();
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return std::string();
    // The style matters: the family alone would also match the bold and oblique faces.
    FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString,
        reinterpret_cast<const FcChar8*>("FreeSans"), FC_STYLE, FcTypeString,
        reinterpret_cast<const FcChar8*>("Regular"), nullptr);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts = FcFontList(config, pattern, objects);
    std::string found;
    for (int i = 0; fonts && i < fonts->nfont && found.empty(); ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch
            && readable(reinterpret_cast<const char*>(file)))
            found = reinterpret_cast<const char*>(file);
    }
    // The strings read from the patterns belong to this set, so found had to take its own copy
    // before it goes.
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return found;
}

// The FreeType error of opening the font, 0 when it opens.
int fontError(const std::string& file)
{
    FT_Library library = nullptr;
    int error = FT_Init_FreeType(&library);
    if (error)
        return error;
    FT_Face face = nullptr;
    // Opens the first face of the file as a trial and closes it at once; the library lives only
    // for this call.
    error = FT_New_Face(library, file.c_str(), 0, &face);
    if (!error)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return error;
}

// The file to load, or empty once the console has been told that none was found.
std::string located(const std::string& name, const std::string& what)
{
    const std::string file = ResourceLocator::find(name);
    if (file.empty())
        std::cerr << ResourceLocator::notFound(what, name) << " Going on without it." << std::endl;
    return file;
}

void cannotLoad(const std::string& what, const std::string& file)
{
    std::cerr << "Cannot load the " << what << " \"" << file << "\". Going on without it."
              << std::endl;
}

} // namespace

std::vector<fs::path> ResourceLocator::folders()
{
    std::vector<fs::path> list;
    // Repeats are dropped after normalising and the earliest place wins, so a current folder that
    // is also the data folder is listed once, at the higher priority.
    auto add = [&list](const fs::path& folder) {
        const fs::path p = normal(folder);
        if (!p.empty() && std::find(list.begin(), list.end(), p) == list.end())
            list.push_back(p);
    };
    const char* dataDir = std::getenv(DATA_DIR_VARIABLE);
    // A variable that is set but empty counts as not set.
    if (dataDir && *dataDir)
        add(dataDir);
    const fs::path exe = executableFolder();
    if (!exe.empty()) {
        // With the executable in /usr/bin and ../share/pallomex/ as the data folder, this adds
        // /usr/share/pallomex.
        add(exe / PALLOMEX_INSTALLED_DATA);
        // Only a program running from its build tree sees the source tree; an installed copy does
        // not pick up resources from there.
        if (inside(exe, PALLOMEX_BINARY_DIR))
            add(PALLOMEX_SOURCE_DIR);
    }
    std::error_code error;
    const fs::path current = fs::current_path(error);
    // The current folder may have been deleted; it is then left out.
    if (!error)
        add(current);
    return list;
}

std::string ResourceLocator::find(const std::string& name)
{
    // An absolute name is taken or refused as it stands, without a search, a trial opening or the
    // system's copy. An empty name ends here too, as not readable.
    if (name.empty() || fs::path(name).is_absolute())
        return readable(name) ? name : std::string();
    // A font that FreeType cannot read (a truncated download) is passed over like a missing one.
    const bool font = name == FONT;
    for (const fs::path& folder : folders())
        if (readable(folder / name) && (!font || fontError((folder / name).string()) == 0))
            return (folder / name).string();
    return systemFont(name);
}

std::vector<std::string> ResourceLocator::unreadableFonts(const std::string& name)
{
    std::vector<std::string> found;
    if (name != FONT || fs::path(name).is_absolute())
        return found;
    for (const fs::path& folder : folders())
        if (readable(folder / name) && fontError((folder / name).string()) != 0)
            found.push_back((folder / name).string());
    return found;
}

std::string ResourceLocator::path(const std::string& name)
{
    const std::string found = find(name);
    return found.empty() ? name : found;
}

std::string ResourceLocator::notFound(const std::string& what, const std::string& name)
{
    std::string line = "Cannot find the " + what + " \"" + name + "\"; looked in: ";
    const std::vector<fs::path> list = folders();
    for (size_t i = 0; i < list.size(); ++i)
        line += (i == 0 ? "" : ", ") + list[i].string();
    if (name == FONT)
        line += " and for the system's FreeSans through fontconfig";
    return line + ".";
}

std::string ResourceLocator::fontProblem(const std::string& name)
{
    const std::string file = find(name);
    const std::vector<std::string> unreadable = unreadableFonts(name);
    // A broken copy is no problem while another file serves: it is mentioned on the console, and
    // the result can still be empty.
    if (!unreadable.empty() && !file.empty())
        std::cerr << "Cannot read the font \"" << unreadable.front() << "\" (FreeType error "
                  << fontError(unreadable.front()) << "); using \"" << file << "\" instead."
                  << std::endl;
    if (file.empty()) {
        std::string text = notFound("font", name);
        for (const std::string& bad : unreadable)
            text += " \"" + bad + "\" cannot be read (FreeType error "
                + std::to_string(fontError(bad)) + ").";
        return text + " The scene cannot show its texts without it: install fonts-freefont-ttf,"
            + " or set " + DATA_DIR_VARIABLE + " to a folder that holds " + FONT + ".";
    }
    // find() has already opened a font it took from the folders, but not the system's copy or an
    // absolute name, so those are tried here.
    if (const int error = fontError(file))
        return "Cannot open the font \"" + file + "\" (FreeType error " + std::to_string(error)
            + "). The scene cannot show its texts without it.";
    return std::string();
}

bool ResourceLocator::fontReady(const std::string& name)
{
    const std::string problem = fontProblem(name);
    if (!problem.empty())
        std::cerr << problem << std::endl;
    return problem.empty();
}

QPixmap ResourceLocator::pixmap(const std::string& name, const std::string& what)
{
    const std::string file = located(name, what);
    if (file.empty())
        return QPixmap();
    QPixmap image(QString::fromStdString(file));
    // A file that does not decode leaves a null pixmap and no exception. A missing file was
    // reported by located(), so each failure gives one line.
    if (image.isNull())
        cannotLoad(what, file);
    return image;
}

QIcon ResourceLocator::icon(const std::string& name, const std::string& what)
{
    const std::string file = located(name, what);
    if (file.empty())
        return QIcon();
    // Icons load lazily: draw it once to learn whether the file is an image at all.
    QIcon image(QString::fromStdString(file));
    // isNull() alone can miss a broken file, because the icon may hold a name it has not read yet.
    // The 64 x 64 picture is only a trial and is thrown away.
    if (image.isNull() || image.pixmap(QSize(64, 64)).isNull()) {
        cannotLoad(what, file);
        return QIcon();
    }
    return image;
}
