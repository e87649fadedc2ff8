/*
 * Replaces a file through a sibling named after the target plus ".tmp": make the folder, write,
 * fsync, close, then rename over the target. The first failure's text is kept in failure, which
 * also stops the rename, so reason names the original cause.
 */
#include "util/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

std::string errnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

bool writeAll(int fd, const std::string& text)
{
    // write may take fewer bytes than asked: if 4 of 10 are taken, the next call starts at offset
    // 4 and asks for 6.
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 sets no errno, so one is supplied for the caller's message.
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool AtomicFile::write(const std::string& target, const std::string& bytes, std::string& reason)
{
    const std::filesystem::path path(target);
    std::error_code error;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        reason
            = "the folder " + path.parent_path().string() + " cannot be made: " + error.message();
        return false;
    }
    const std::string temporary = target + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason = errnoText(temporary + " cannot be made");
        return false;
    }
    std::string failure;
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0)
        failure = errnoText(temporary + " cannot be written");
    // Closes even after a failed write, so the descriptor is not leaked.
    if (::close(fd) != 0 && failure.empty())
        failure = errnoText(temporary + " cannot be written");
    if (failure.empty() && ::rename(temporary.c_str(), target.c_str()) != 0)
        failure = errnoText("cannot replace " + target);
    if (!failure.empty()) {
        reason = failure;
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The result is ignored: the new file is already in place.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
