#pragma once
// ChangeCounter: a count of the changes of one kind, moved by every writer of what it counts. A reader
// that sees the same number twice knows that no such change happened in between, so the answers it
// kept from that kind of state still stand. It starts at 1, so 0 is free for "never read". Relaxed: it is
// read on the thread that makes the changes; writers on other threads only need the count to move.
#include <atomic>
#include <cstdint>

struct ChangeCounter
{
    std::atomic<uint64_t> value{1};

    uint64_t Get() const { return value.load(std::memory_order_relaxed); }
    void NoteChanged() { value.fetch_add(1, std::memory_order_relaxed); }
};
