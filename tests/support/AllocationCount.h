#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

// Counts the allocations a thread makes while its flag is on, for tests that prove a path
// allocates nothing. Replaces the global operator new and delete: include it in one file of a
// test program only.
namespace allocation {

// Per thread: only the thread under test counts (JACK's and the test's other threads do not).
inline thread_local bool counting = false;
inline std::atomic<unsigned int> count { 0 };

// Turns counting off for its lifetime (a recording hook's own copies do not count).
class Pause {
public:
    Pause()
        : _was(counting)
    {
        counting = false;
    }
    ~Pause() { counting = _was; }

private:
    bool _was;
};

} // namespace allocation

// The replacement pairs malloc with free; GCC cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    if (allocation::counting)
        ++allocation::count;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
