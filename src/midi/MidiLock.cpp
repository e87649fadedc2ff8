/*
 * Hands every caller the same mutex, created thread-safely on first use.
 */
#include "midi/MidiLock.h"

std::recursive_mutex& MidiLock::mutex()
{
    static std::recursive_mutex lock;
    return lock;
}
