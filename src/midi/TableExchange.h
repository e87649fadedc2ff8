#pragma once

#include "midi/SpscRing.h"

#include <array>
#include <atomic>
#include <cstddef>

// An immutable table that the GUI builds whole and the MIDI side plays: handed over in one atomic
// exchange, taken at the start of a cycle, and the table it replaces handed back through a ring
// to be freed on the GUI thread, never in a cycle. Tables that find the ring full are kept and
// handed back later; past that, leaked (counted), never freed while a cycle might use them.
// Threads (midi/Threads.h): [CYCLE] current(), take(); [GUI] publish(), freeRetired(), the
// destructor (once no cycle runs); [ANY] leaked().
template <typename T> class TableExchange {
public:
    static constexpr std::size_t RETIRED = 64;

    // first: the first table, the exchange's own from now on (null for none).
    explicit TableExchange(T* first)
        : _table(first)
    {
    }
    ~TableExchange()
    {
        delete _table;
        delete _next.exchange(nullptr);
        for (std::size_t i = 0; i < _unretiredCount; ++i)
            delete _unretired[i];
        freeRetired();
    }
    TableExchange(const TableExchange&) = delete;
    TableExchange& operator=(const TableExchange&) = delete;

    // [CYCLE] The table played now.
    const T* current() const { return _table; }
    // [CYCLE] The table the GUI published last, if it published one since: true when it was
    // taken.
    bool take()
    {
        // Tables that found the ring full are handed back first, in order.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < _unretiredCount; ++i)
            if (!_retired.push(_unretired[i]))
                _unretired[kept++] = _unretired[i];
        _unretiredCount = kept;
        // Most cycles find none: a plain load is cheaper than the exchange.
        if (_next.load(std::memory_order_relaxed) == nullptr)
            return false;
        T* next = _next.exchange(nullptr, std::memory_order_acq_rel);
        if (next == nullptr)
            return false;
        retire(_table);
        _table = next;
        return true;
    }

    // [GUI] Hands over a new table; one the MIDI side never took is freed here.
    void publish(T* table)
    {
        freeRetired();
        delete _next.exchange(table, std::memory_order_acq_rel);
    }
    // [GUI] Frees the tables the MIDI side let go.
    void freeRetired()
    {
        T* table = nullptr;
        while (_retired.pop(table))
            delete table;
    }
    // [ANY] Tables that could be neither handed back nor kept.
    std::size_t leaked() const { return _leaked.load(std::memory_order_relaxed); }

private:
    void retire(T* table)
    {
        if (table == nullptr || (_unretiredCount == 0 && _retired.push(table)))
            return;
        if (_unretiredCount < _unretired.size()) {
            _unretired[_unretiredCount++] = table;
            return;
        }
        _leaked.fetch_add(1, std::memory_order_relaxed);
    }

    // [CYCLE]
    T* _table;
    std::array<T*, RETIRED> _unretired {};
    std::size_t _unretiredCount = 0;
    // GUI -> CYCLE: the next table; CYCLE -> GUI: the tables let go.
    std::atomic<T*> _next { nullptr };
    SpscRing<T*, RETIRED> _retired;
    std::atomic<std::size_t> _leaked { 0 };
};
