#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The timed notes of the shaping stage, waiting for their time: a binary heap in storage of its
// own, keyed by absolute time (frames on JACK), ties in the order they were queued. Room is
// reserved before anything is queued, so that a note admitted is sure of room for its note-off
// later: a full queue refuses a new note, never an off.
// Threads (midi/Threads.h): [CYCLE]. Nothing allocates.
class NoteQueue {
public:
    static constexpr std::size_t CAPACITY = 8192;

    struct Entry {
        std::uint64_t time = 0;
        // Queued order: the tie-break between entries of one time.
        std::uint32_t order = 0;
        // The hit the entry belongs to, numbered by its owner.
        std::uint32_t hit = 0;
        std::uint8_t source = 0;
        // Note-on (0x90) or note-off (0x80) and its channel.
        std::uint8_t status = 0;
        std::uint8_t note = 0;
        std::uint8_t velocity = 0;
        // Its place in the hit (a strum's note index).
        std::uint8_t index = 0;
    };

    // Room for count entries to come, held for the caller; false, nothing held, when the queue
    // could not keep the promise.
    bool reserve(std::size_t count);
    // Gives back held room that will not be used.
    void unreserve(std::size_t count);
    // Queues an entry into room held before.
    void push(const Entry& entry);

    bool empty() const { return _size == 0; }
    std::size_t size() const { return _size; }
    std::size_t reserved() const { return _reserved; }
    // The earliest entry; only when not empty.
    const Entry& top() const { return _heap[0]; }
    // The earliest entry's time, UINT64_MAX when empty.
    std::uint64_t due() const { return _size == 0 ? UINT64_MAX : _heap[0].time; }
    Entry pop();
    // Removes every entry the predicate holds for, in one pass; the rest keep their order. The
    // count removed.
    template <typename Predicate> std::size_t removeIf(Predicate predicate)
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < _size; ++i)
            if (!predicate(_heap[i]))
                _heap[kept++] = _heap[i];
        const std::size_t removed = _size - kept;
        _size = kept;
        if (removed > 0)
            heapify();
        return removed;
    }
    // Nothing queued and nothing held.
    void clear();

private:
    static bool earlier(const Entry& a, const Entry& b);
    void siftUp(std::size_t at);
    void siftDown(std::size_t at);
    void heapify();

    std::array<Entry, CAPACITY> _heap {};
    std::size_t _size = 0;
    std::size_t _reserved = 0;
    std::uint32_t _order = 0;
};
