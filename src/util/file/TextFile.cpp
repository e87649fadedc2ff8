/*
 * Reads and replaces one text file, moves it aside under a free name, and works out the user's
 * configuration and data folders. read() tells a missing file from a failed one, so a caller can
 * treat a first start differently from an error. write() goes through a temporary file and a
 * rename, with the same steps as AtomicFile::write but its own code, so a change to one does not
 * reach the other.
 */
#include "util/file/TextFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string errnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// lstat does not follow links, so a dangling symbolic link also counts as a name in use.
bool exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// Only an absolute value of the variable is accepted. With XDG_CONFIG_HOME set to "conf" and HOME
// to /home/user the result is /home/user/.config; with HOME unset or empty it is ./.config.
std::string home(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : ".") + fallback;
}

} // namespace

std::string TextFile::configHome()
{
    return home("XDG_CONFIG_HOME", "/.config");
}

std::string TextFile::dataHome()
{
    return home("XDG_DATA_HOME", "/.local/share");
}

TextFile::TextFile(std::string path)
    : _path(std::move(path))
{
}

TextFile::Read TextFile::read(std::string& text, std::string& reason, std::size_t maxSize) const
{
    const int fd = ::open(_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Neither text nor reason is touched in this case.
        if (errno == ENOENT)
            return Read::MISSING;
        reason = errnoText("cannot be opened");
        return Read::FAILED;
    }
    text.clear();
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // The reason is taken before close, which may change errno.
            reason = errnoText("cannot be read");
            ::close(fd);
            return Read::FAILED;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        // Checked after each block, so no more than one block beyond the limit is held. A file of
        // exactly maxSize bytes still loads.
        if (text.size() > maxSize) {
            ::close(fd);
            reason = "larger than " + std::to_string(maxSize) + " bytes";
            return Read::FAILED;
        }
    }
    ::close(fd);
    return Read::LOADED;
}

bool TextFile::write(const std::string& text, std::string& reason) const
{
    const std::filesystem::path path(_path);
    std::error_code error;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        reason
            = "the folder " + path.parent_path().string() + " cannot be made: " + error.message();
        return false;
    }
    const std::string temporary = _path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason = errnoText(temporary + " cannot be made");
        return false;
    }
    std::string failure;
    // fsync must come before the rename: otherwise a crash could leave the new name on bytes that
    // never reached the disk.
    if (!writeAll(fd, text) || ::fsync(fd) != 0)
        failure = errnoText(temporary + " cannot be written");
    // close can report a late write error, which must also stop the rename; an earlier failure
    // keeps its own text.
    if (::close(fd) != 0 && failure.empty())
        failure = errnoText(temporary + " cannot be written");
    if (failure.empty() && ::rename(temporary.c_str(), _path.c_str()) != 0)
        failure = errnoText("cannot replace " + _path);
    if (!failure.empty()) {
        reason = failure;
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::string TextFile::moveAside(std::string& reason) const
{
    std::string aside = _path + ".bad";
    // Tries ".bad", then ".2.bad", ".3.bad" and so on, so earlier copies are kept. The search
    // stops at ".999.bad", which is used even if it exists.
    for (int n = 2; exists(aside) && n < 1000; ++n)
        aside = _path + "." + std::to_string(n) + ".bad";
    if (::rename(_path.c_str(), aside.c_str()) != 0) {
        reason = errnoText("cannot be moved to " + aside);
        return std::string();
    }
    return aside;
}
