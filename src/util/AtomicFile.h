#pragma once

#include <string>

// A file written whole or not at all: the bytes go to a temporary file beside it (path.tmp),
// which is flushed to disk and renamed over the file, so that a crash, a full disk or a refused
// write leaves either the old file or the new one, never a part. Any thread; no state.
class AtomicFile {
public:
    AtomicFile() = delete;

    // Writes bytes to path, making its folder when missing; false with the reason (naming what
    // failed and why) when it did not, and then nothing of the write is left behind.
    static bool write(const std::string& path, const std::string& bytes, std::string& reason);
};
